/*
 * Checks how shaders and materials are found, shared and described in scene JSON, and how a
 * lighting component reaches the render settings. Tests that need assets or a world build a
 * TestContext, load an asset path or an inline scene, then inspect the object that results. A
 * failed load gives a result that tests false and carries a message, so bad input is judged by the
 * words in that message.
 */
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/scene_lighting.h"
#include "engine/render/shader.h"
#include "support/test_context.h"

namespace {

TEST(Shader, FindByNameAndSwapOnAMaterial) {
  const fw::Shader* simple = fw::Shader::Find("SimpleLit");
  ASSERT_TRUE(simple);
  EXPECT_EQ(simple->model(), fw::ShadingModel::SimpleLit);
  // The space in the name makes no difference: both spellings give the same object, so shaders can
  // be compared by pointer.
  EXPECT_EQ(fw::Shader::Find("Simple Lit"), simple);
  EXPECT_EQ(fw::Shader::Find("Lit"), &fw::Shader::Standard());
  EXPECT_EQ(fw::Shader::Find("Universal/Unknown"), nullptr);
  fw::Material m("Bike");
  uint64_t v = m.version();
  m.SetShader(simple);
  EXPECT_EQ(&m.shader(), simple);
  // Only growth is checked, not a step of one, so a single change may raise the version more than
  // once.
  EXPECT_GT(m.version(), v);
}

TEST(Material, AssetsAreSharedSoOneChangeReachesEveryUser) {
  fw::testing::TestContext ctx;
  auto a = fw::Material::Load(ctx.engine().assets(), "Materials/Road");
  auto b = fw::Material::Load(ctx.engine().assets(), "Materials/Road");
  ASSERT_TRUE(a) << a.error();
  // This compares pointers, so it proves one object and not two equal ones; that is why the shader
  // set through a shows up through b.
  EXPECT_EQ(a.value(), b.value());
  EXPECT_EQ(a.value()->name, "Road");
  a.value()->SetShader(fw::Shader::Find("SimpleLit"));
  EXPECT_EQ(b.value()->shader().name(), "SimpleLit");
}

TEST(Material, InlineDescriptionsAndTheirErrors) {
  fw::testing::TestContext ctx;
  auto ok = ctx.Load({{"objects",
                       {{{"name", "Box"},
                         {"components",
                          {{{"type", "MeshRenderer"}, {"mesh", "Box"},
                            {"material", {{"shader", "Unlit"}, {"color", {1, 0, 0}}, {"tiling", {2, 3}}, {"colors", {{"tint", {0, 1, 0, 1}}}}}}}}}}}}});
  ASSERT_TRUE(ok) << ok.error();
  auto* r = ctx.world().FindObjectOfType<fw::MeshRenderer>();
  ASSERT_TRUE(r->material);
  EXPECT_EQ(r->material->shader().model(), fw::ShadingModel::Unlit);
  // The scene gives three numbers for the colour, so alpha is filled in as 1; the tint below
  // spells out all four.
  EXPECT_EQ(r->material->color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(r->material->tiling, glm::vec2(2, 3));
  EXPECT_EQ(r->material->GetColor("tint"), glm::vec4(0, 1, 0, 1));
  ASSERT_TRUE(r->sharedMesh());

  struct Case {
    fw::Json material;
    // Text the error must contain: the unknown shader, the key with a wrong value, the unknown key
    // or the missing asset. The last case is a plain string, which is taken as an asset path and
    // not as an inline description.
    const char* mentions;
  } cases[] = {{{{"shader", "Glass"}}, "Glass"}, {{{"color", "red"}}, "color"}, {{{"shinyness", 1}}, "shinyness"},
               {"Materials/Missing", "Missing"}};
  for (const Case& c : cases) {
    auto bad = ctx.Load({{"objects", {{{"components", {{{"type", "MeshRenderer"}, {"material", c.material}}}}}}}});
    ASSERT_FALSE(bad) << c.material.dump();
    EXPECT_NE(bad.error().find(c.mentions), std::string::npos) << bad.error();
    EXPECT_NE(bad.error().find("test.json"), std::string::npos) << bad.error();
  }
}

TEST(Material, MissingTextureOrMeshIsLoggedAndTheObjectStays) {
  fw::testing::TestContext ctx;
  auto ok = ctx.Load({{"objects",
                       {{{"name", "Sign"},
                         {"components",
                          {{{"type", "MeshRenderer"}, {"mesh", "Models/nope.gltf"}, {"material", {{"texture", "Textures/nope.png"}}}}}}}}}});
  // Unlike an unknown shader or a missing material, a missing texture or mesh does not fail the
  // load: it leaves a null pointer and a log line.
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_TRUE(ctx.log().Contains("Textures/nope.png"));
  EXPECT_TRUE(ctx.log().Contains("nope.gltf"));
  auto* r = ctx.world().FindObjectOfType<fw::MeshRenderer>();
  EXPECT_FALSE(r->sharedMesh());
  EXPECT_FALSE(r->material->texture);
}

TEST(SceneLighting, WritesTheSkyAndFogWhenEnabled) {
  fw::testing::TestContext ctx;
  auto ok = ctx.Load({{"objects",
                       {{{"name", "Env"},
                         {"components", {{{"type", "SceneLighting"}, {"skybox", "Materials/SkyDay"}, {"fog", true}, {"fogEndDistance", 123}}}}}}}});
  ASSERT_TRUE(ok) << ok.error();
  // Held by reference, so the assignment at the end resets the shared settings themselves and not
  // a copy.
  fw::RenderSettings& rs = fw::RenderSettings::Current();
  ASSERT_TRUE(rs.skybox);
  EXPECT_EQ(rs.skybox->shader().model(), fw::ShadingModel::Sky);
  EXPECT_GT(rs.skybox->GetColor("topColor").b, 0.5f);
  EXPECT_TRUE(rs.fog);
  EXPECT_FLOAT_EQ(rs.fogEndDistance, 123);
  rs = fw::RenderSettings{};  // the fallback is process-wide: leave it as found
}

}  // namespace
