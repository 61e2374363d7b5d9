/*
 * Loads a JSON document, two clips and a texture into an engine with a null audio device and
 * compares memory totals measured before the load, after it and after an unload. Every check is
 * relative to that first baseline or to a handle the test still holds.
 */
#include "engine/setup/asset_memory.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_system.h"
#include "engine/render/texture.h"
#include "support/test_context.h"

namespace {

// Managed memory counts what the caches hold; freeing takes what nothing uses and keeps the rest.
TEST(AssetMemory, UnloadingFreesWhatNothingUsesAndKeepsTheRest) {
  fw::testing::TestContext ctx;
  fw::AudioSystem* audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
  fw::AssetMemory empty = fw::MeasureAssetMemory(ctx.engine());

  ASSERT_TRUE(ctx.engine().assets().LoadJson("Scenes/Boot"));
  auto kept = audio->LoadClip("Sounds/Click");
  audio->LoadClip("Sounds/Win");  // nobody holds it
  auto texture = fw::Texture::Load(ctx.engine().assets(), "UI/panel");
  ASSERT_TRUE(texture) << texture.error();
  fw::AssetMemory loaded = fw::MeasureAssetMemory(ctx.engine());
  EXPECT_GT(loaded.documents, empty.documents);
  // The texture must add at least four bytes a pixel, so a 10 by 10 image would have to add 400 or
  // more.
  EXPECT_GE(loaded.textures - empty.textures, int64_t{texture.value()->width()} * texture.value()->height() * 4);
  int64_t clickBytes = static_cast<int64_t>(kept->samples().size() * sizeof(int16_t));
  // Strictly greater, because the clip nobody holds is still cached at this point.
  EXPECT_GT(loaded.clips, clickBytes);

  fw::AssetMemory freed = fw::UnloadUnusedAssets(ctx.engine());
  fw::AssetMemory after = fw::MeasureAssetMemory(ctx.engine());
  EXPECT_EQ(after.documents, 0);
  EXPECT_EQ(freed.documents, loaded.documents);
  EXPECT_EQ(after.clips, clickBytes) << "the clip in use stays";
  EXPECT_GT(freed.clips, 0);
  EXPECT_EQ(after.textures, loaded.textures) << "the texture in use stays";
  EXPECT_EQ(audio->LoadClip("Sounds/Click"), kept);

  // Assigning over the variable drops the last handle to the panel, and the 1 by 1 replacement
  // must not show up in the total.
  texture = fw::Texture::Solid(1, 1, 0);
  EXPECT_EQ(fw::MeasureAssetMemory(ctx.engine()).textures, empty.textures) << "a texture goes with its last user";
}

}  // namespace
