/*
 * Checks how JSON becomes physics components, in three ways. A full scene is loaded through a
 * TestContext with physics on, its fields are read back from the components, and one second is
 * then simulated. Single faulty components are loaded next, and each must make the whole load fail
 * with an error that points at the fault. The last test skips scenes and calls the LayerMask field
 * reader directly with a stub context.
 */
#include <gtest/gtest.h>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/mesh_collider.h"
#include "physics_test_util.h"

namespace fw::testing {
namespace {

// "connectedBody" on Arm refers to the id "ball", not the name "Ball"; the tests look objects up
// by name. Road gives its MeshCollider no mesh.
const char* kScene = R"({"objects": [
  {"id": "ground", "name": "Ground", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "size": [20, 1, 20],
     "material": {"staticFriction": 0.9, "dynamicFriction": 0.7, "bounciness": 0.1, "frictionCombine": "Maximum"}}]},
  {"id": "ball", "name": "Ball", "position": [0, 3, 0], "components": [
    {"type": "Rigidbody", "mass": 2, "drag": 0.1, "angularDrag": 0.5, "constraints": 112, "maxAngularVelocity": -1,
     "centerOfMass": [0, 0.1, 0]},
    {"type": "SphereCollider", "radius": 0.25, "center": [0, 0.1, 0]}]},
  {"name": "Player", "position": [5, 0, 0], "components": [
    {"type": "CharacterController", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0], "slopeLimit": 50,
     "stepOffset": 0.4, "skinWidth": 0.05}]},
  {"name": "Sensor", "position": [-5, 1, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "direction": 2, "isTrigger": true}]},
  {"name": "Arm", "position": [0, 5, 0], "components": [
    {"type": "Rigidbody", "useGravity": false},
    {"type": "BoxCollider"},
    {"type": "ConfigurableJoint", "connectedBody": "ball", "xMotion": 0, "yMotion": 1, "zMotion": 0,
     "angularXMotion": 2, "linearLimit": 0.2, "linearLimitSpring": {"spring": 100, "damper": 5},
     "angularXDrive": {"positionSpring": 10, "positionDamper": 1}, "axis": [0, 0, 1]}]},
  {"name": "Road", "components": [{"type": "MeshCollider", "convex": false}]}
]})";

TEST(PhysicsScene, ComponentsLoadFromSceneJson) {
  TestContext ctx({.physics = true});
  auto loaded = ctx.Load(nlohmann::json::parse(kScene));
  // Has to be an ASSERT: the lines below dereference what Find and GetComponent return, which
  // would be null after a failed load.
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  World& w = ctx.world();
  auto* ground = w.Find("Ground")->GetComponent<BoxCollider>();
  EXPECT_EQ(ground->size(), glm::vec3(20, 1, 20));
  EXPECT_FLOAT_EQ(ground->material.staticFriction, 0.9f);
  EXPECT_FLOAT_EQ(ground->material.dynamicFriction, 0.7f);
  EXPECT_FLOAT_EQ(ground->material.bounciness, 0.1f);
  EXPECT_EQ(ground->material.frictionCombine, PhysicMaterialCombine::Maximum);

  auto* ball = w.Find("Ball")->GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(ball->mass(), 2.0f);
  EXPECT_FLOAT_EQ(ball->drag(), 0.1f);
  // The scene stores the flags as a number: 112 = 16 + 32 + 64, three bits that together must
  // equal FreezeRotation.
  EXPECT_EQ(ball->constraints(), RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(ball->centerOfMass(), glm::vec3(0, 0.1f, 0));
  EXPECT_EQ(w.Find("Ball")->GetComponent<SphereCollider>()->attachedRigidbody(), ball);

  auto* cc = w.Find("Player")->GetComponent<CharacterController>();
  EXPECT_FLOAT_EQ(cc->slopeLimit, 50.0f);
  EXPECT_FLOAT_EQ(cc->skinWidth, 0.05f);
  EXPECT_TRUE(cc->isRegistered());

  auto* sensor = w.Find("Sensor")->GetComponent<CapsuleCollider>();
  EXPECT_TRUE(sensor->isTrigger());
  EXPECT_EQ(sensor->direction(), 2);
  EXPECT_TRUE(w.Find("Sensor")->GetComponent<Rigidbody>()->isKinematic());

  auto* joint = w.Find("Arm")->GetComponent<ConfigurableJoint>();
  // The id names an object, yet the field must end up holding that object's Rigidbody, the same
  // pointer as found above.
  EXPECT_EQ(joint->connectedBody.Get(), ball);
  EXPECT_EQ(joint->yMotion, ConfigurableJointMotion::Limited);
  EXPECT_FLOAT_EQ(joint->linearLimitSpring.spring, 100.0f);
  EXPECT_FLOAT_EQ(joint->angularXDrive.positionSpring, 10.0f);

  // Stepping comes before the joint check, and also runs the simulation with a MeshCollider that
  // has no mesh.
  ctx.Seconds(1);
  EXPECT_TRUE(joint->isBuilt());
  EXPECT_FALSE(w.Find("Road")->GetComponent<MeshCollider>()->mesh());
  // Ground is centred at y -0.5 and 1 high, so its top is at y 0, and it reaches 10 units each way
  // in x and z. Casting at z 3 keeps clear of Ball and Arm, which start at z 0.
  EXPECT_TRUE(Physics::Raycast({0, 10, 3}, {0, -1, 0})) << "the ground is there";
}

// One faulty component as JSON text, and a piece of text the load error must contain.
struct BadField {
  const char* component;
  const char* expectInError;
};

class PhysicsSceneErrors : public ::testing::TestWithParam<BadField> {};

TEST_P(PhysicsSceneErrors, NameTheFileAndThePath) {
  TestContext ctx({.physics = true});
  auto doc = nlohmann::json::parse(R"({"objects": [{"name": "Thing", "components": []}]})");
  doc["objects"][0]["components"].push_back(nlohmann::json::parse(GetParam().component));
  auto loaded = ctx.Load(doc);
  ASSERT_FALSE(loaded.ok());
  // The document carries no file name, so this one has to be supplied by the context's Load.
  EXPECT_NE(loaded.error().find("test.json"), std::string::npos) << loaded.error();
  EXPECT_NE(loaded.error().find(GetParam().expectInError), std::string::npos) << loaded.error();
  EXPECT_EQ(ctx.world().Find("Thing"), nullptr) << "nothing of the file is left";
  // Catches a collider left registered by a component that failed partway, even though its object
  // is gone.
  EXPECT_EQ(PhysicsOf(ctx).colliderCount(), 0u);
}

// Covers unknown keys, a value out of range and values of the wrong type. "spring" is accepted in
// linearLimitSpring in the scene above, but a drive spells it "positionSpring".
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsSceneErrors,
    ::testing::Values(BadField{R"({"type": "BoxCollider", "material": {"friction": 1}})", "\"friction\""},
                      BadField{R"({"type": "BoxCollider", "material": {"bounciness": -1}})", "bounciness"},
                      BadField{R"({"type": "BoxCollider", "material": 0.5})", "material"},
                      BadField{R"({"type": "Rigidbody", "mass": "heavy"})", "mass"},
                      BadField{R"({"type": "ConfigurableJoint", "xDrive": {"spring": 1}})", "\"spring\""}));

TEST(LayerMask, ReadsAMaskOrAListOfLayers) {
  struct Ctx : FieldContext {
    Object* Resolve(std::string_view) const override { return nullptr; }
    std::string Where() const override { return "here: "; }
  } ctx;
  LayerMask m;
  // A list holds layer indices: 0 and 8 set bits 1 and 256, giving 257.
  ASSERT_TRUE(FieldTraits<LayerMask>::Read(nlohmann::json::parse("[0, 8]"), m, ctx));
  EXPECT_EQ(m.value, (1u << 0) | (1u << 8));
  EXPECT_TRUE(m.Contains(8));
  // A bare number is the mask itself, so -1 sets all 32 bits.
  ASSERT_TRUE(FieldTraits<LayerMask>::Read(nlohmann::json(-1), m, ctx));
  EXPECT_EQ(m.value, ~0u);
  // Index 40 has no bit in a 32-bit mask, so the read must report failure.
  EXPECT_FALSE(FieldTraits<LayerMask>::Read(nlohmann::json::parse("[40]"), m, ctx));
  // Layers 2 and 3 give 4 + 8 = 12.
  EXPECT_EQ(LayerMask::Of({2, 3}).value, 12u);
}

}  // namespace
}  // namespace fw::testing
