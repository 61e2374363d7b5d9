// The shipped rig in the generated free-ride park, ridden as a new player rides it: straight off
// the spawn line into each kicker, pedalling and sprinting, and flat out into something solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/type_info.h"
#include "engine/core/world.h"
#include "engine/physics/collision.h"
#include "rig_test_support.h"

// The hardest hit each wheel takes along its contact normal, as the rider's balance feels it.
class ParkContactProbe : public fw::Component {
  FW_COMPONENT(ParkContactProbe)
 public:
  bool armed = false;
  float hardest = 0;
  void OnCollisionEnter(const fw::Collision& collision) override {
    if (collision.contacts.empty()) return;
    if (!armed) return;
    hardest = std::max(hardest, std::abs(glm::dot(collision.relativeVelocity, collision.contacts.front().normal)));
  }
  static void Describe(fw::TypeBuilder<ParkContactProbe>&) {}
};
FW_REGISTER_COMPONENT(ParkContactProbe)

namespace {

nlohmann::json Park() {
  std::ifstream in(std::filesystem::path(FW_ASSETS_DIR) / "Scenes" / "FreeRide.json");
  return nlohmann::json::parse(in);
}

struct Flight {
  float launchSpeed = 0, peak = 0, landingPitch = 0, landingNormalSpeed = 0;
  int impacts = 0;
  bool thrown = false;
};

std::ostream& operator<<(std::ostream& o, const Flight& f) {
  return o << "launch " << f.launchSpeed << " m/s, peak " << f.peak << " m, landing pitch " << f.landingPitch
           << " deg, normal " << f.landingNormalSpeed << " m/s, impacts " << f.impacts << (f.thrown ? ", thrown" : "");
}

/// The park with its bicycle moved to `start` facing `heading`, ridden straight ahead with the
/// forward key (and sprint) held until the frame passes `untilZ` and is back on its wheels.
struct ParkRide {
  ParkRide(glm::vec3 start, float heading) {
    nlohmann::json doc = Park();
    for (auto& o : doc["objects"])
      if (o.value("name", "") == "Bicycle") {
        o["position"] = {start.x, start.y, start.z};
        o["rotation"] = {0, heading, 0};
      }
    auto loaded = ctx.Load(doc);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    c = ctx.world().FindObjectOfType<BicycleController>(true);
    if (!c) return;
    status = c->gameObject()->GetComponent<BicycleStatus>();
    for (fw::GameObject* wheel : {c->fPhysicsWheel.Get(), c->rPhysicsWheel.Get()})
      if (wheel) probes.push_back(wheel->AddComponent<ParkContactProbe>());
    ctx.Frames(2);
  }

  Flight Ride(bool sprint, float untilZ, double seconds = 10) {
    Flight f;
    rig_test::Key(ctx, SDL_SCANCODE_UP, true);
    rig_test::Key(ctx, SDL_SCANCODE_LSHIFT, sprint);
    int airFrames = 0;
    bool landed = false;
    const double end = ctx.time().time + seconds;
    double grounded = 0;  // seconds on the ground since the last flight
    auto riding = [&] {
      const float z = c->transform().position().z;
      return z < untilZ || (grounded < 0.15 && z < untilZ + 4.0f);
    };
    while (riding() && ctx.time().time < end && !status->dislodged) {
      const float speed = c->speed();
      ctx.Frame();
      if (c->impactFrames == 30) ++f.impacts;
      grounded = c->isAirborne ? 0 : grounded + ctx.time().deltaTime;
      if (c->isAirborne) {
        if (airFrames++ == 0 && !landed) {
          f.launchSpeed = speed;
          for (auto* p : probes) p->armed = true;
        }
        f.peak = std::max(f.peak, c->transform().position().y);
      } else {
        if (airFrames > 10 && !landed) {
          landed = true;
          f.landingPitch = BicycleController::SignedAngle(c->transform().eulerAngles().x);
        }
        airFrames = 0;
      }
    }
    for (auto* p : probes) f.landingNormalSpeed = std::max(f.landingNormalSpeed, p->hardest);
    f.thrown = status->dislodged;
    return f;
  }

  fw::testing::TestContext ctx{rig_test::Systems()};
  BicycleController* c = nullptr;
  BicycleStatus* status = nullptr;
  std::vector<ParkContactProbe*> probes;
};

TEST(FreeRidePark, EveryKickerFromTheSpawnLineLandsWithTheRiderStillOn) {
  struct Case {
    const char* kicker;
    float x;
    bool sprint;
    float pastZ;         // the end of its landing's run-out
    bool landingIsFelt;  // the front wheel comes down hard enough to count an impact
  };
  const Case cases[] = {{"small", -8, false, 0, false},
                        {"small", -8, true, 0, false},
                        {"medium", 0, false, 7, true},
                        {"large", 8, false, 13, false},
                        {"large", 8, true, 13, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kicker << (k.sprint ? " kicker, sprinting" : " kicker, pedalling"));
    ParkRide r({k.x, 0, -30}, 0);
    ASSERT_NE(r.c, nullptr);
    const Flight f = r.Ride(k.sprint, k.pastZ);
    EXPECT_GT(f.launchSpeed, 6.0f) << "it took off at riding speed";
    EXPECT_GT(r.c->transform().position().z, k.pastZ) << "it rode on past the landing";
    EXPECT_FALSE(f.thrown) << f;
    if (k.landingIsFelt) {
      EXPECT_GE(f.impacts, 1) << f;
    }
  }
}

TEST(FreeRidePark, SprintingIntoAnObstacleStillThrowsTheRider) {
  // Lined up on the crate west of the kickers, with a long run to reach a sprint.
  ParkRide r({-13, 0, -60}, 0);
  ASSERT_NE(r.c, nullptr);
  const Flight f = r.Ride(true, -19);
  EXPECT_TRUE(f.thrown) << "speed " << r.c->speed() << " at z " << r.c->transform().position().z;
}

}  // namespace
