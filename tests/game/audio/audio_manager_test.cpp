/*
 * Exercises the game's audio components on a null device, which records what was played so a test
 * can compare source, clip and gain. AudioScene builds a JSON scene around the clip table,
 * AudioRun loads it into a headless world, and Played runs a frame and drains the record. A test
 * therefore drains old sounds, makes its call, then drains again to see what that call caused. The
 * Settings and mixer tests build their own contexts, because stored preferences must be in place
 * before the scene loads. The last tests check the shipped clip table against the asset files and
 * drive the demo components.
 */
#include "game/audio/audio_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/sphere_collider.h"
#include "engine/device/haptics.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/image.h"
#include "game/audio/audio.h"
#include "game/audio/audio_mixer_manager.h"
#include "game/audio/demo_3d_audio.h"
#include "game/audio/demo_audio_on_hit.h"
#include "game/audio/snapshot_blend.h"
#include "game/audio/settings.h"
#include "game/bike_rig/bicycle_sounds.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

using Pemberlin::Essentials::Audio::AudioManager;
using Pemberlin::Essentials::Audio::AudioMixerManager;
using Pemberlin::Essentials::Audio::Settings;
using json = nlohmann::json;

namespace {

// The clip table as the game scene authors it: sixteen entries, the fixed positions at 10-15.
json ClipTable() {
  // Order is part of the data. Counting from zero, FreeWheel lands at 10 and GunShot at 15, so a
  // name inserted before them would shift the fixed positions.
  const char* names[] = {"Click", "Hit", "Hit1", "Hit2", "Win", "Win2", "Win3", "Boost", "FinishLine", "UnlockItem",
                         "FreeWheel", "Pedalling", "GameplayMusic", "MenuMusic", "TapAndGo", "GunShot"};
  json clips = json::array();
  for (const char* n : names) {
    json c = {{"Name", n}, {"Clip", std::string("Sounds/") + n}};
    // Win and UnlockItem are the entries that may vibrate. The vibration test relies on this:
    // UnlockSFX has to give one pulse of 40 and ButtonClick none.
    if (std::string(n) == "Win" || std::string(n) == "UnlockItem") c.update({{"AllowHaptic", true}, {"Haptic", 40}});
    clips.push_back(c);
  }
  return clips;
}

// Four silent sources, two plain indicator objects and the manager that refers to them by id. Each
// source has the same id and name, so the names the device reports match the ids used in the
// manager's fields.
json AudioScene() {
  auto src = [](const char* id) {
    // With playOnAwake off, nothing sounds before a test asks for it.
    return json{{"id", id}, {"name", id}, {"components", {{{"type", "AudioSource"}, {"playOnAwake", false}}}}};
  };
  // In nlohmann initialiser lists, a list made up of string-keyed pairs becomes an object and
  // other lists become arrays. The extra brace around a component is what makes "components" an
  // array of one object.
  json doc = {{"objects",
               {src("music"), src("sfx"), src("hit"), src("pedal"), {{"id", "onSfx"}, {"name", "onSfx"}},
                {{"id", "offSfx"}, {"name", "offSfx"}},
                {{"name", "Audio"},
                 {"components",
                  {{{"type", "AudioManager"},
                    {"m_musicAudioSource", "music"},
                    {"m_sfxAudioSource", "sfx"},
                    {"audioSourceHit", "hit"},
                    {"PedallingAudioSource", "pedal"},
                    {"onSFX", {"onSfx"}},
                    {"offSFX", {"offSfx"}},
                    {"audio_Clips", ClipTable()}}}}}}}};
  return doc;
}

// A loaded audio scene with one frame already run. Settings can be passed in so that two runs
// share a data directory, which is how the restart test imitates a new process.
struct AudioRun {
  explicit AudioRun(fw::EngineSettings s = fw::testing::TestContext::Defaults()) : ctx(s) {
    // The audio system is added before the scene is loaded, so the components find it when they
    // start.
    audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
    auto r = ctx.Load(AudioScene());
    // This has to be EXPECT: the fatal ASSERT macros return from the function and cannot be used
    // in a constructor. Hence the second check of r.ok() before its value is taken.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    if (r.ok()) objects = r.value();
    ctx.Frame();
  }
  // World::Find sees active objects only; the indicators are switched off and on.
  fw::GameObject* obj(const std::string& name) {
    // Searches the objects the load returned, switched off or not, and gives null when no name
    // matches.
    for (fw::GameObject* go : objects)
      if (go->name == name) return go;
    return nullptr;
  }
  // Filled once by the constructor. A test that loads the scene again does not refresh this list,
  // so it must not use obj() for the new objects.
  std::vector<fw::GameObject*> objects;
  AudioManager& am() { return *AudioManager::Manager.Get(); }
  // The name must belong to an active object that has an AudioSource, since both lookups are
  // dereferenced without a check.
  fw::AudioSource& source(const char* name) { return *ctx.world().Find(name)->GetComponent<fw::AudioSource>(); }
  // Runs one frame, then returns what was played since the last call as "source:clip". A sound at
  // zero gain is still listed, marked as muted, so a test can tell silenced from never started.
  // Each call moves the world on by a frame.
  std::vector<std::string> Played() {
    ctx.Frame();
    std::vector<std::string> out;
    for (auto& r : audio->device().played()) out.push_back(r.source + ":" + r.clip + (r.gain == 0 ? " (muted)" : ""));
    // Emptying the record makes each call report new sounds and no earlier ones.
    audio->device().ClearPlayed();
    return out;
  }
  fw::testing::TestContext ctx;
  fw::AudioSystem* audio = nullptr;
};

}  // namespace

// Runs one manager per table row in turn on the same scene. Comparing the whole list, not just
// looking for the clip, also catches a call that starts a second sound or uses the wrong source.
TEST(AudioManager, EachGameSoundPlaysItsClipOnItsSource) {
  AudioRun run;
  struct Case {
    const char* what;
    std::function<void(AudioManager&)> call;
    std::string heard;
  };
  std::vector<Case> cases = {
      {"click", [](AudioManager& a) { a.ButtonClick(); }, "sfx:Click"},
      {"tap and go", [](AudioManager& a) { a.TapAndGoSfx(); }, "sfx:TapAndGo"},
      {"gun shot", [](AudioManager& a) { a.GunShotSFX(); }, "sfx:GunShot"},
      {"free wheel", [](AudioManager& a) { a.PlayFreeWheelSound(true); }, "sfx:FreeWheel"},
      {"finish line", [](AudioManager& a) { a.FinishLineSFX(); }, "sfx:FinishLine"},
      {"unlock", [](AudioManager& a) { a.UnlockSFX(); }, "sfx:UnlockItem"},
      {"boost by name", [](AudioManager& a) { a.PlayOneShot(std::string("Boost")); }, "sfx:Boost"},
      {"hit by name on the hit source", [](AudioManager& a) { a.PlayOneShotHit("Hit2"); }, "hit:Hit2"},
      {"gameplay music", [](AudioManager& a) { a.ChangeToGameplayMusic(); }, "music:GameplayMusic"},
  };
  for (auto& c : cases) {
    // Throws away anything left by the previous row, so the comparison below covers this call
    // alone.
    run.Played();
    c.call(run.am());
    EXPECT_EQ(run.Played(), std::vector<std::string>{c.heard}) << c.what;
  }
  // A name that is not in the table must be ignored, not replaced by some other clip.
  run.am().PlayOneShot(std::string("NoSuchClip"));
  EXPECT_TRUE(run.Played().empty());
}

// Asking for menu music while the music source is busy changes nothing; the same request after the
// source has stopped starts the menu clip.
TEST(AudioManager, MenuMusicWaitsForSilenceAndRaceMusicAlwaysRestarts) {
  AudioRun run;
  run.am().ChangeToGameplayMusic();
  run.am().ChangeToMainMenuMusic();  // the race music still plays: kept
  EXPECT_EQ(run.Played(), std::vector<std::string>{"music:GameplayMusic"});
  // Silences the source by hand, which is the condition the second request needs.
  run.source("music").Stop();
  run.am().ChangeToMainMenuMusic();
  EXPECT_EQ(run.Played(), std::vector<std::string>{"music:MenuMusic"});
}

// Checks the speed-to-volume curve on its own, then the loop that uses it. The expected points fit
// 0.1 + 0.9 * speed / 40 held between 0.1 and 1: speed 20 gives 0.55, -5 stays at 0.1 and 100
// stays at 1.
TEST(AudioManager, PedallingVolumeFollowsSpeed) {
  struct Case {
    float speed, volume;
  } cases[] = {{20, 0.55f}, {-5, 0.1f}, {0, 0.1f}, {40, 1.0f}, {100, 1.0f}};
  for (auto c : cases) EXPECT_NEAR(AudioManager::PedallingVolume(c.speed), c.volume, 1e-5f) << c.speed;
  AudioRun run;
  run.am().PedallingSfx(20, true);
  EXPECT_EQ(run.Played(), std::vector<std::string>{"pedal:Pedalling"});
  run.am().PedallingSfx(40, true);  // already playing: only the volume changes
  // An empty list proves the loop was not started again, which would be heard as a stutter if it
  // happened on every report.
  EXPECT_TRUE(run.Played().empty());
  EXPECT_FLOAT_EQ(run.source("pedal").volume, 1.0f);
  run.am().PedallingSfx(40, false);
  EXPECT_FALSE(run.source("pedal").isPlaying());
}

// The cut belongs to the change from airborne to grounded, not to the grounded state. If each
// grounded report stopped the source, no click or finish sound could be heard while riding.
TEST(AudioManager, LandingCutsWhatPlaysOnTheEffectsSourceButEveryStepOnTheGroundDoesNot) {
  AudioRun run;
  // Puts the manager in a known grounded state, so the next call is a real take-off.
  run.am().PlayFreeWheelSound(false);  // on the ground from the start
  run.am().PlayFreeWheelSound(true);   // airborne: the tick, once however many steps report it
  run.am().PlayFreeWheelSound(true);
  EXPECT_EQ(run.Played(), std::vector<std::string>{"sfx:FreeWheel"});
  // Leaves a different effect on the shared source, so landing has something to cut besides the
  // free wheel tick.
  run.am().FinishSound();
  run.Played();
  EXPECT_TRUE(run.source("sfx").isPlaying());
  run.am().PlayFreeWheelSound(false);  // landing
  EXPECT_FALSE(run.source("sfx").isPlaying());
  // Starts a fresh sound after the landing has been dealt with; the repeated grounded report below
  // must not touch it.
  run.am().ButtonClick();
  run.Played();
  run.am().PlayFreeWheelSound(false);  // still on the ground: the click goes on
  EXPECT_TRUE(run.source("sfx").isPlaying());
}

// The loop lives on reports: PedallingSfx has to keep being called or the sound ends by itself.
// The two waits bracket the time limit, which is longer than five frames and shorter than half a
// second.
TEST(AudioManager, ThePedallingLoopSpeedsUpWithTheBicycleAndStopsWhenNobodyPedals) {
  AudioRun run;
  run.am().PedallingSfx(0, true);
  float slow = run.source("pedal").pitch;
  // Same source, already playing, so the pitch can be compared directly with the one read at speed
  // 0.
  run.am().PedallingSfx(40, true);
  EXPECT_GT(run.source("pedal").pitch, slow);
  run.ctx.Frames(5);
  EXPECT_TRUE(run.source("pedal").isPlaying());
  run.ctx.Seconds(0.5);  // the race ended: no more reports
  EXPECT_FALSE(run.source("pedal").isPlaying());
}

// With nothing stored, the three switches read as on and the "on" indicator shows. Turning effects
// off mutes the sfx source but leaves the separate hit source audible.
TEST(AudioManager, SwitchesOnAtFreshInstallAndEffectsOffSilencesAllButHits) {
  AudioRun run;
  EXPECT_TRUE(run.am().SFX());
  EXPECT_TRUE(run.am().Music());
  EXPECT_TRUE(run.am().VibrationB());
  EXPECT_TRUE(run.obj("onSfx")->activeSelf());
  EXPECT_FALSE(run.obj("offSfx")->activeSelf());
  run.am().SFXToggle();
  // The fallback of -1 separates a stored 0 from a key that was never written.
  EXPECT_EQ(run.ctx.engine().prefs().GetInt("Sfx", -1), 0);
  EXPECT_FALSE(run.obj("onSfx")->activeSelf());
  EXPECT_TRUE(run.obj("offSfx")->activeSelf());
  run.am().ButtonClick();
  run.am().PlayOneShotHit("Hit");
  // The click is still played but at zero gain, while the hit sounds as before. Silencing hits is
  // left to the mixer, which the Settings tests cover.
  EXPECT_EQ(run.Played(), (std::vector<std::string>{"sfx:Click (muted)", "hit:Hit"}));
  run.am().SFXToggle();
  EXPECT_EQ(run.ctx.engine().prefs().GetInt("Sfx", -1), 1);
  EXPECT_FALSE(run.source("sfx").mute);
}

// The rig has its own four sources outside the manager's scene. The pause disables the two loops
// and spares the tyre hits; the effects switch mutes all four.
TEST(AudioManager, TheEffectsSwitchAndThePauseReachThePhysicalRigsSounds) {
  AudioRun run;
  fw::GameObject* rig = run.ctx.Spawn("rig");
  auto* sounds = rig->AddComponent<BicycleSounds>();
  std::vector<fw::AudioSource*> sources;
  for (const char* n : {"rigPedal", "rigFree", "rigHitF", "rigHitR"})
    sources.push_back(run.ctx.Spawn(n)->AddComponent<fw::AudioSource>());
  sounds->pedallingAudioSource = sources[0];
  sounds->freeWheelAudioSource = sources[1];
  sounds->tyreHitFAudioSource = sources[2];
  sounds->tyreHitRAudioSource = sources[3];
  // BicycleSounds needs a frame before its instance is set, and the assertion below makes sure the
  // manager's calls have a rig to act on.
  run.ctx.Frame();
  ASSERT_EQ(BicycleSounds::instance.Get(), sounds);
  run.am().SetCycleSound(true);
  EXPECT_FALSE(sources[0]->enabled());
  EXPECT_FALSE(sources[1]->enabled());
  EXPECT_TRUE(sources[3]->enabled()) << "a tyre hit is no loop";
  run.am().SetCycleSound(false);
  EXPECT_TRUE(sources[0]->enabled());
  run.am().SFXToggle();
  for (fw::AudioSource* s : sources) EXPECT_TRUE(s->mute) << s->gameObject()->name;
  // Effects are off at this point, so the pause request is expected to be skipped and the loops
  // stay enabled, though muted.
  run.am().SetCycleSound(true);
  EXPECT_TRUE(sources[0]->enabled()) << "with effects off the pause leaves the rig alone";
  run.am().SFXToggle();
  for (fw::AudioSource* s : sources) EXPECT_FALSE(s->mute) << s->gameObject()->name;
}

// Counts real pulses, not switch values. Of the three sounds, the click has no haptic entry and
// the second unlock comes after vibration is turned off, so a single 40 remains.
TEST(AudioManager, VibratesOnlyForHapticClipsWhileVibrationIsOn) {
  AudioRun run;
  std::vector<int64_t> pulses;
  // The recorder holds a reference to the local vector and is set on the class, not on this run.
  // It must be cleared before the function ends, or a later pulse would write to a dead vector.
  fw::Haptics::SetRecorder([&](const fw::HapticPulse& p) { pulses.push_back(p.milliseconds); });
  run.am().ButtonClick();  // no haptic on the click
  run.am().UnlockSFX();
  run.am().VibrationToggle();
  run.am().UnlockSFX();
  fw::Haptics::SetRecorder(nullptr);
  EXPECT_EQ(pulses, std::vector<int64_t>{40});
}

// The switches live in the preference store: a new scene (a reload) and a new process (a new
// store on the same file) both find what the player chose.
TEST(AudioManager, SwitchesSurviveASceneReloadAndARestart) {
  auto dir = fw::testing::TestScratchDir();
  auto s = fw::testing::TestContext::Defaults();
  // Both runs below get the same data directory, so the second one opens the file the first one
  // wrote.
  s.dataDir = dir.string();
  {
    AudioRun run(s);
    run.am().MusicToggle();
    run.am().VibrationToggle();
    EXPECT_TRUE(run.source("music").mute);
    // The old manager goes first, and the frame after it lets the removal take effect before a new
    // one is loaded. Only the Audio object is destroyed, so the first load's sources remain beside
    // the second's; the checks after the reload ask the manager and not a source by name.
    run.ctx.world().Destroy(run.ctx.world().Find("Audio"));
    run.ctx.Frame();
    auto r = run.ctx.Load(AudioScene());  // what a reload of the game scene builds
    ASSERT_TRUE(r.ok());
    run.ctx.Frame();
    EXPECT_FALSE(run.am().Music());
    EXPECT_FALSE(run.am().VibrationB());
  }
  {
    // The first run was destroyed at the end of its block, so nothing but the stored file carries
    // over. Effects were never toggled and must still read as on.
    AudioRun run(s);
    EXPECT_FALSE(run.am().Music());
    EXPECT_TRUE(run.am().SFX());
    EXPECT_FALSE(run.am().VibrationB());
    EXPECT_TRUE(run.source("music").mute);
  }
}

// Starts with Music stored as 0 and the other two keys absent. The first frame must fill in the
// absent ones with 1 and leave the stored 0 alone; then each button flips its key and moves its
// mixer between 0 dB and -80 dB.
TEST(Settings, FirstFrameWritesAbsentKeysAndButtonsDriveTheMixer) {
  fw::testing::TestContext ctx;
  fw::AudioSystem* audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
  (void)audio;
  (void)ctx.engine().prefs().SetInt("Music", 0);
  json doc = {{"objects",
               {{{"id", "img"}, {"name", "img"}, {"components", {{{"type", "Image"}}}}},
                {{"name", "Settings"},
                 {"components",
                  {{{"type", "Settings"},
                    {"musicMixer", "Sounds/MusicMixer"},
                    {"sfxMixer", "Sounds/SfxMixer"},
                    {"MusicImage", {"img"}},
                    {"EnableDisable", {"UI/toggle_off", "UI/toggle_on"}}}}}}}}};
  ASSERT_TRUE(ctx.Load(doc).ok());
  ctx.Frame();
  auto* settings = ctx.world().Find("Settings")->GetComponent<Settings>();
  EXPECT_EQ(ctx.engine().prefs().GetInt("Sfx", -1), 1);
  EXPECT_EQ(ctx.engine().prefs().GetInt("Haptic", -1), 1);
  EXPECT_EQ(ctx.engine().prefs().GetInt("Music", -1), 0);  // a stored choice is kept
  float db = 0;
  // The mixer is read back through its "Volume" parameter: the stored 0 must already have pulled
  // it down to -80 dB before a button is pressed.
  ASSERT_TRUE(settings->musicMixer->GetFloat("Volume", db));
  EXPECT_FLOAT_EQ(db, -80.0f);
  settings->MusicButton();
  EXPECT_EQ(ctx.engine().prefs().GetInt("Music", -1), 1);
  ASSERT_TRUE(settings->musicMixer->GetFloat("Volume", db));
  EXPECT_FLOAT_EQ(db, 0.0f);
  // Sfx was written as 1 by the first frame, so one press turns it off.
  settings->SfxButton();
  ASSERT_TRUE(settings->sfxMixer->GetFloat("Volume", db));
  EXPECT_FLOAT_EQ(db, -80.0f);
}

// The settings panel is closed when the scene starts, so its first frame comes only when the
// player opens it: the saved switches must reach the mixers before that, or a relaunch with
// effects off plays hits (routed past the effects source's mute) at full volume.
TEST(Settings, SavedSwitchesReachTheMixersAtSceneStartWithThePanelClosed) {
  // Each row gives the stored switches, the mixer levels they should lead to, and whether a hit
  // can then be heard. Music off alone must leave hits audible.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> saved;
    float sfxDb, musicDb;
    bool hitHeard;
  } cases[] = {
      {"effects off", {{"Sfx", 0}}, -80.0f, 0.0f, false},
      {"music off", {{"Music", 0}}, 0.0f, -80.0f, true},
      {"both off", {{"Sfx", 0}, {"Music", 0}}, -80.0f, -80.0f, false},
      {"fresh install", {}, 0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::testing::TestContext ctx;
    fw::AudioSystem* audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
    // Stored before the load, as they would be on a relaunch.
    for (auto [key, value] : c.saved) (void)ctx.engine().prefs().SetInt(key, value);
    json doc = AudioScene();
    // Routes the hit source through a group of the effects mixer, so the mixer's level decides
    // whether it is heard. Without this route the hit would play at full gain in each row.
    for (json& o : doc["objects"])
      if (o["name"] == "hit") o["components"][0]["outputAudioMixerGroup"] = "Sounds/SfxMixer:Hits";
    // An inactive object stands for the closed panel: its Settings component gets no frame of its
    // own here.
    doc["objects"].push_back({{"name", "Settings"},
                              {"active", false},
                              {"components",
                               {{{"type", "Settings"},
                                 {"musicMixer", "Sounds/MusicMixer"},
                                 {"sfxMixer", "Sounds/SfxMixer"}}}}});
    ASSERT_TRUE(ctx.Load(doc).ok());
    ctx.Frame();
    auto sfx = audio->LoadMixer("Sounds/SfxMixer");
    auto music = audio->LoadMixer("Sounds/MusicMixer");
    // Starts at a value no row expects, so a read that leaves it untouched cannot pass by luck.
    float db = 1;
    ASSERT_TRUE(sfx->GetFloat("Volume", db));
    EXPECT_FLOAT_EQ(db, c.sfxDb);
    ASSERT_TRUE(music->GetFloat("Volume", db));
    EXPECT_FLOAT_EQ(db, c.musicDb);
    AudioManager::Manager->PlayOneShotHit("Hit");
    ctx.Frame();
    // One entry is expected even when effects are off: the hit is still played, and its gain shows
    // whether the mixer silenced it.
    ASSERT_EQ(audio->device().played().size(), 1u);
    EXPECT_EQ(audio->device().played()[0].gain > 0.0f, c.hitHeard);
  }
}

// Drives the four snapshots and reads the resulting group level. The paused and unpaused blends
// last 0 seconds, so one frame is enough to see them; the hit blends take time and are sampled on
// the way.
TEST(AudioMixerManager, PauseLogsEveryTimeAndTheHitDipComesBack) {
  fw::testing::TestContext ctx;
  fw::AudioSystem* audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
  auto mixer = audio->LoadMixer("Sounds/GameMixer");
  json doc = {{"objects",
               {{{"name", "Mixer"},
                 {"components",
                  {{{"type", "AudioMixerManager"},
                    {"DefaultSnapshot", "Sounds/GameMixer:Default"},
                    {"DefaultDuration", 0.2},
                    {"HitSnapshot", "Sounds/GameMixer:Hit"},
                    {"HitDuration", 0.1},
                    {"PausedSnapshot", "Sounds/GameMixer:Paused"},
                    {"PausedDuration", 0},
                    {"UnpausedSnapshot", "Sounds/GameMixer:Unpaused"},
                    {"UnpausedDuration", 0}}}}}}}};
  ASSERT_TRUE(ctx.Load(doc).ok());
  ctx.Frame();
  auto* m = ctx.world().Find("Mixer")->GetComponent<AudioMixerManager>();
  int music = 1;  // "Music" group
  // Two identical calls on purpose: the repeat must be logged too, hence the count of 2 below.
  m->SetPaused(true);
  m->SetPaused(true);
  ctx.Frame();
  EXPECT_EQ(ctx.log().Count("Paused => True"), 2u);
  EXPECT_NEAR(mixer->GroupVolume(music), -10.0f, 0.01f);
  m->SetPaused(false);
  ctx.Frame();
  EXPECT_NEAR(mixer->GroupVolume(music), 0.0f, 0.01f);
  m->PlayerHit();
  // 0.15 s is past the 0.1 s HitDuration, so the music group should be close to its dipped level
  // of -8 dB, with half a decibel of slack.
  ctx.Seconds(0.15);
  EXPECT_NEAR(mixer->GroupVolume(music), -8.0f, 0.5f);
  m->PlayerHit();  // a second hit while dipped starts again, it does not get stuck
  // One second is well over the 0.1 s down and 0.2 s back, so the level must be at 0 dB again and
  // the hit no longer running.
  ctx.Seconds(1.0);
  EXPECT_FALSE(m->hitRunning());
  EXPECT_NEAR(mixer->GroupVolume(music), 0.0f, 0.01f);
}

namespace {

// The shipped game canvas's clip table, read from the file as the scene loader would see it.
void CollectClips(const nlohmann::json& j, std::map<std::string, std::string>& out) {
  // Walks the whole document and records each object that has both a string Name and a string
  // Clip, wherever it is nested. If a name occurs twice, the clip visited last wins.
  if (j.is_object()) {
    // The type checks matter because get<std::string>() throws on any other JSON type.
    if (j.contains("Name") && j.contains("Clip") && j["Name"].is_string() && j["Clip"].is_string())
      out[j["Name"].get<std::string>()] = j["Clip"].get<std::string>();
    // Goes on into the children even after a match, so entries nested inside an entry are found as
    // well.
    for (const auto& [key, value] : j.items()) CollectClips(value, out);
  } else if (j.is_array()) {
    for (const auto& value : j) CollectClips(value, out);
  }
}

}  // namespace

// Every name the game plays a clip by is in the game's clip table, and its sound file exists.
TEST(AudioManager, EveryGameClipNameHasASoundInTheShippedTable) {
  namespace fs = std::filesystem;
  fs::path assets(FW_ASSETS_DIR);
  std::ifstream in(assets / "UI/GameCanvas.json");
  ASSERT_TRUE(in) << "UI/GameCanvas.json";
  std::map<std::string, std::string> clips;
  CollectClips(nlohmann::json::parse(in), clips);
  using A = Pemberlin::Essentials::Audio::AUDIO;
  // Uses the constants the game code uses, not a list of literals, so a renamed constant is
  // checked against the table under its new value.
  for (const char* name : {A::Click, A::Hit, A::Win1, A::Win2, A::Win3, A::Hit1, A::Hit2, A::Hit3, A::Hit4, A::Hit5,
                           A::Boost, A::FU, A::FreeWheel, A::Pedalling, A::FinishLine, A::StartConfetti, A::UnlockItem}) {
    SCOPED_TRACE(name);
    auto it = clips.find(name);
    // Stops here on a missing name, since the iterator is dereferenced just below.
    ASSERT_NE(it, clips.end());
    // The table stores paths without an extension, so either sound format is accepted.
    bool found = fs::exists(assets / (it->second + ".wav")) || fs::exists(assets / (it->second + ".ogg"));
    EXPECT_TRUE(found) << it->second;
  }
}

namespace {

using Pemberlin::Essentials::Audio::Demo3DAudio;
using Pemberlin::Essentials::Audio::DemoAudioOnHit;
using Pemberlin::Essentials::Audio::SnapshotBlend;

// Who enters the demonstration's trigger, and what is heard.
TEST(DemoAudioOnHit, ThePlayerHearsTheSpecialClipTwiceAndDipsTheMixerAnEndPlaysTheSequences) {
  // One row per visitor tag. The lists name each sound heard in the whole window, repeats
  // included.
  struct Case {
    const char* tag;
    std::vector<std::string> heard;  // within ten seconds
    bool hitDip;
  } cases[] = {
      {"Player", {"sfx:Boost", "sfx:Boost"}, true},
      // Chained (one after the other, each once the source is quiet) and timed (0.1 s apart).
      {"End", {"sfx:Hit1", "sfx:Hit1", "sfx:Hit2", "sfx:Win", "sfx:Hit2", "sfx:Win"}, false},
      {"Untagged", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    AudioRun run;
    auto* mixer = run.ctx.world().CreateObject("Mixer")->AddComponent<AudioMixerManager>();
    fw::GameObject* trigger = run.ctx.world().CreateObject("Demo Trigger");
    // Kept inactive while the component is added, so specialClipName is set before the component
    // starts and looks up its clip. The same pattern is used for Demo3DAudio below.
    trigger->SetActive(false);
    auto* demo = trigger->AddComponent<DemoAudioOnHit>();
    demo->specialClipName = "Boost";
    trigger->SetActive(true);
    run.ctx.Frame();
    ASSERT_NE(demo->MySpecialClip, nullptr);
    run.Played();
    fw::GameObject* visitor = run.ctx.world().CreateObject("Visitor");
    visitor->tag = c.tag;
    auto* body = visitor->AddComponent<fw::SphereCollider>();
    // Calls the trigger handler directly; no physics contact is needed, and the visitor's tag
    // decides what happens.
    demo->OnTriggerEnter(*body);
    EXPECT_EQ(mixer->hitRunning(), c.hitDip);
    std::vector<std::string> heard;
    // Played() runs a frame on each call, so this loop is also what moves the time on: 600 calls
    // make the ten seconds.
    for (int i = 0; i < 600; ++i)
      for (const std::string& s : run.Played()) heard.push_back(s);
    // The chained and the timed sequence overlap, so both lists are sorted: the test checks which
    // sounds are heard and how often, not their order.
    std::sort(heard.begin(), heard.end());
    std::vector<std::string> want = c.heard;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(heard, want);
  }
}

// Each place takes its position, ranges and clip from its own description. The two are given
// different values throughout, so a mix-up between them shows.
TEST(Demo3DAudio, PutsTheTwoPlacesWhereTheirTargetsStandSetUpFromTheirDescriptions) {
  AudioRun run;
  fw::GameObject* aquariumAt = run.ctx.world().CreateObject("Aquarium");
  aquariumAt->transform().SetPosition(glm::vec3(10, 0, 5));
  // Turns the target by one radian, so that a place copying the target's rotation would fail the
  // check below.
  aquariumAt->transform().SetRotation(glm::quat(glm::vec3(0, 1.0f, 0)));
  fw::GameObject* groundAt = run.ctx.world().CreateObject("Playground");
  groundAt->transform().SetPosition(glm::vec3(-4, 1, 0));
  fw::GameObject* host = run.ctx.world().CreateObject("Demo");
  host->SetActive(false);
  auto* demo = host->AddComponent<Demo3DAudio>();
  demo->Target3DObject = aquariumAt;
  demo->Target3DObjectEffector = groundAt;
  demo->_3DSoundOnly = "Audio/SoundOnly";
  demo->_3DSoundEffector = "Audio/SoundPlace";
  // The four values are effect range, detection range, whether a delay is allowed, and the delay
  // in seconds, as the checks below read them back.
  demo->AquariumEffect = {30.0f, 0.0f, true, 2.0f};
  demo->PlayGroundEffect = {15.0f, 6.0f, false, 0.0f};
  demo->AquariumClip = "Win";
  demo->PlayGroundClip = "MenuMusic";
  host->SetActive(true);
  run.ctx.Frame();
  SnapshotBlend* aquarium = demo->aquarium();
  SnapshotBlend* ground = demo->playGround();
  ASSERT_TRUE(aquarium && ground);
  EXPECT_EQ(aquarium->transform().position(), glm::vec3(10, 0, 5));
  // A rotation of none has w = 1 or -1, because a quaternion and its negative mean the same
  // rotation; hence the absolute value.
  EXPECT_NEAR(std::abs(aquarium->transform().rotation().w), 1.0f, 1e-5f) << "spawned with no rotation";
  EXPECT_EQ(ground->transform().position(), glm::vec3(-4, 1, 0));
  EXPECT_FLOAT_EQ(aquarium->EffectRange(), 30.0f);
  EXPECT_TRUE(aquarium->AllowAudioDelay());
  EXPECT_FLOAT_EQ(aquarium->AudioDelay(), 2.0f);
  EXPECT_FLOAT_EQ(ground->EffectRange(), 15.0f);
  EXPECT_FLOAT_EQ(ground->DetectionRange(), 6.0f);
  EXPECT_FALSE(ground->AllowAudioDelay());
  auto* groundSource = ground->GetComponent<fw::AudioSource>();
  auto* aquariumSource = aquarium->GetComponent<fw::AudioSource>();
  ASSERT_TRUE(groundSource && groundSource->clip && aquariumSource && aquariumSource->clip);
  // Compares pointers: the place must share the manager's clip, not load a copy. The delay also
  // decides looping, so the ground, which has none, loops and the aquarium does not.
  EXPECT_EQ(groundSource->clip.get(), run.am().ClipOf("MenuMusic").get());
  EXPECT_TRUE(groundSource->loop);
  EXPECT_EQ(aquariumSource->clip.get(), run.am().ClipOf("Win").get());
  EXPECT_FALSE(aquariumSource->loop) << "a place with a delay plays once at a time";
}

}  // namespace
