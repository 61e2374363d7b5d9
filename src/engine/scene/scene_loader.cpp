/*
 * Turns JSON descriptions into game objects in two passes. Builder::Build first creates the
 * objects, components and children recursively, registering ids in a Scope and queueing each
 * component's description; FillFields then reads the queued fields, when every id is known. The
 * entry points of SceneLoader share that order and end in one of two ways: FinishConstruction on
 * success, or AbandonConstruction for all created objects on the first error. Each object also
 * remembers its description, file and ids, from which Clone builds a copy.
 */
#include "engine/scene/scene_loader.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"
#include "engine/core/world.h"
#include "engine/scene/scene_limits.h"

namespace fw {
namespace {

using Json = nlohmann::json;

// Objects and components deeper than this (children inside children, prefabs inside prefabs)
// fail the file: building recurses once per level.
constexpr int kMaxObjectDepth = 64;

// The ids of one file's build. Each prefab instance gets a Scope of its own, so two instances of
// one prefab can use the same ids without clashing.
struct Scope {
  std::map<std::string, Object*, std::less<>> ids;  // this build's, live while it runs
  std::string file;
  std::shared_ptr<SourceIds> table = std::make_shared<SourceIds>();  // the same ids, kept for copies

  void Add(const std::string& id, Object* o) {
    ids.emplace(id, o);
    // The table outlives the build, so it stores object ids to be looked up in the ObjectRegistry
    // rather than raw pointers.
    table->ids.emplace(id, o->id());
  }
};

// A component whose fields wait for the second pass. desc points into a JSON document that must
// stay alive until FillFields has run; scope is shared because the Build call that made it may
// have returned by then.
struct PendingFields {
  Component* component;
  const Json* desc;
  std::shared_ptr<Scope> scope;
  std::string path;
};

// Lets field readers turn ids into objects and prefix their errors with a location. It keeps a
// reference to the Scope, so it must not outlive it.
class Context final : public FieldContext {
 public:
  Context(const Scope& scope, std::string path) : m_scope(scope), m_path(std::move(path)) {}
  Object* Resolve(std::string_view id) const override {
    auto it = m_scope.ids.find(id);
    if (it != m_scope.ids.end()) return it->second;
    // A copy's references to objects outside the copied part point where the original's did.
    for (const SourceIds* t = m_scope.table->outer.get(); t; t = t->outer.get())
      if (auto o = t->ids.find(id); o != t->ids.end()) return ObjectRegistry::Instance().Resolve(o->second);
    return nullptr;
  }
  std::string Where() const override { return fmt::format("{}: {}: ", m_scope.file, m_path); }

 private:
  const Scope& m_scope;
  std::string m_path;
};

// Each component within `limit` of zero.
bool Within(const glm::vec3& v, double limit) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(static_cast<double>(v[i])) > limit) return false;
  return true;
}

// The keys an object may have; any other fails the load, so a misspelt key is reported instead of
// ignored. "comment" is accepted but never read.
const std::set<std::string, std::less<>> kObjectKeys = {"id",    "name",     "active",   "layer",
                                                         "tag",   "position", "rotation", "scale",
                                                         "dontDestroyOnLoad", "components", "children", "prefab",
                                                         "comment"};

// Holds the state of one load across the recursive Build calls. Call Build for every object first,
// then FillFields once; the caller must hand created to the world's FinishConstruction or
// AbandonConstruction.
class Builder {
 public:
  Builder(Engine& engine, int sceneIndex) : m_engine(engine), m_sceneIndex(sceneIndex) {}

  // Parents come before their children. A prefab instance appears once, added by the inner Build
  // that really creates it.
  std::vector<GameObject*> created;
  std::vector<PendingFields> pending;
  std::vector<std::shared_ptr<const Json>> keepAlive;  // prefab documents referenced by pending

  // Builds one object and everything below it. desc must lie inside doc, whose ownership is passed
  // along for sourceSpec. depth counts prefabs inside prefabs and level counts children inside
  // children; a prefab starts at the level of the object that names it, so both limits hold across
  // files.
  Status Build(const Json& desc, std::shared_ptr<Scope> scope, const std::string& path, Transform* parent,
               std::shared_ptr<const Json> doc, GameObject*& out, int depth = 0, int level = 0) {
    auto where = [&](const std::string& p) { return fmt::format("{}: {}: ", scope->file, p); };
    if (depth > 32) return MakeError(where(path) + "prefabs nest too deep (a prefab that contains itself?)");
    // The outermost object is level 0, so levels 0 to 63 pass and 64 fails.
    if (level >= kMaxObjectDepth) return MakeError(where(path) + fmt::format("objects nest deeper than {} levels", kMaxObjectDepth));
    if (!desc.is_object()) return MakeError(where(path) + "an object must be a JSON object");
    for (auto& [k, v] : desc.items())
      if (!kObjectKeys.count(k)) return MakeError(where(path) + fmt::format("unknown key \"{}\"", k));

    GameObject* go = nullptr;
    if (desc.contains("prefab")) {
      if (!desc["prefab"].is_string()) return MakeError(where(path + "/prefab") + "expected an asset path");
      std::string prefabPath = desc["prefab"].get<std::string>();
      auto prefab = m_engine.assets().LoadJson(prefabPath);
      if (!prefab) return MakeError(where(path + "/prefab") + prefab.error());
      // The queued components of the prefab point into this document, so it is held until the
      // Builder goes away.
      keepAlive.push_back(prefab.value());
      // The fresh scope has no outer table: references written in the prefab resolve only to ids
      // of the prefab file, and this file can refer to the instance only by ids it gives itself.
      auto inner = std::make_shared<Scope>();
      inner->file = prefabPath;
      // The prefab's root becomes this object. The keys handled further down then override its
      // values, while components and children are added to those it already has.
      Status s = Build(*prefab.value(), inner, "", parent, prefab.value(), go, depth + 1, level);
      if (!s) return s;
      // A copy rebuilds the prefab with this object's overrides, in this file's id scope.
      go->sourceSpec = std::shared_ptr<const Json>(doc, &desc);
      go->sourceFile = scope->file;
      go->sourceIds = scope->table;
    } else {
      std::string name = "GameObject";
      if (desc.contains("name")) {
        if (!desc["name"].is_string()) return MakeError(where(path + "/name") + "expected a string");
        name = desc["name"].get<std::string>();
      }
      go = m_engine.world().CreateObject(name, parent);
      m_engine.world().BeginConstruction(go);
      created.push_back(go);
      go->sceneIndex = m_sceneIndex;
      // Shares ownership of the whole document while pointing at this object's part of it, so the
      // description stays valid as long as the object keeps it.
      go->sourceSpec = std::shared_ptr<const Json>(doc, &desc);
      go->sourceFile = scope->file;
      go->sourceIds = scope->table;
    }
    out = go;
    if (desc.contains("name") && desc.contains("prefab") && desc["name"].is_string()) go->name = desc["name"].get<std::string>();
    if (desc.contains("id")) {
      if (!desc["id"].is_string()) return MakeError(where(path + "/id") + "expected a string");
      std::string id = desc["id"].get<std::string>();
      // Checked before Add, whose emplace would silently keep the first object. Objects and
      // components share the same ids, so one of each cannot use the same name.
      if (scope->ids.count(id)) return MakeError(where(path + "/id") + fmt::format("id \"{}\" is used twice", id));
      scope->Add(id, go);
    }
    Context ctx(*scope, path);
    if (desc.contains("tag")) {
      Status s = FieldTraits<std::string>::Read(desc["tag"], go->tag, Context(*scope, path + "/tag"));
      if (!s) return s;
    }
    if (desc.contains("layer")) {
      int layer = 0;
      Status s = FieldTraits<int>::Read(desc["layer"], layer, Context(*scope, path + "/layer"));
      if (!s) return s;
      if (layer < 0 || layer > 31) return MakeError(where(path + "/layer") + "a layer is 0 to 31");
      go->SetLayer(layer);
    }
    if (desc.contains("position")) {
      glm::vec3 p;
      Status s = FieldTraits<glm::vec3>::Read(desc["position"], p, Context(*scope, path + "/position"));
      if (!s) return s;
      // Tested before the transform is touched, so an out-of-range value never reaches it. For 2e5
      // on one axis the load fails with the file, the path and the value as written.
      if (!Within(p, kMaxSceneCoordinate))
        return MakeError(where(path + "/position") +
                         fmt::format("must be within {} of the origin, got {}", kMaxSceneCoordinate, desc["position"].dump()));
      go->transform().SetLocalPosition(p);
    }
    if (desc.contains("rotation")) {
      glm::quat q;
      Status s = FieldTraits<glm::quat>::Read(desc["rotation"], q, Context(*scope, path + "/rotation"));
      if (!s) return s;
      go->transform().SetLocalRotation(q);
    }
    if (desc.contains("scale")) {
      glm::vec3 sc;
      Status s = FieldTraits<glm::vec3>::Read(desc["scale"], sc, Context(*scope, path + "/scale"));
      if (!s) return s;
      if (!Within(sc, kMaxSceneScale))
        return MakeError(where(path + "/scale") + fmt::format("must be from -{0} to {0} in each component, got {1}",
                                                                  kMaxSceneScale, desc["scale"].dump()));
      go->transform().SetLocalScale(sc);
    }
    if (desc.contains("dontDestroyOnLoad")) {
      Status s = FieldTraits<bool>::Read(desc["dontDestroyOnLoad"], go->dontDestroyOnLoad, Context(*scope, path + "/dontDestroyOnLoad"));
      if (!s) return s;
    }
    if (desc.contains("components")) {
      const Json& comps = desc["components"];
      if (!comps.is_array()) return MakeError(where(path + "/components") + "expected an array");
      for (size_t i = 0; i < comps.size(); ++i) {
        std::string cpath = fmt::format("{}/components/{}", path, i);
        const Json& c = comps[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          return MakeError(where(cpath) + "a component needs a \"type\"");
        std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type) return MakeError(where(cpath + "/type") + fmt::format("unknown component type \"{}\"", typeName));
        Component* comp = go->AddComponent(*type);
        if (c.contains("id")) {
          if (!c["id"].is_string()) return MakeError(where(cpath + "/id") + "expected a string");
          std::string id = c["id"].get<std::string>();
          if (scope->ids.count(id)) return MakeError(where(cpath + "/id") + fmt::format("id \"{}\" is used twice", id));
          scope->Add(id, comp);
        }
        if (c.contains("enabled")) {
          bool enabled = true;
          Status s = FieldTraits<bool>::Read(c["enabled"], enabled, Context(*scope, cpath + "/enabled"));
          if (!s) return s;
          comp->SetEnabled(enabled);
        }
        // Fields are left for FillFields because they may refer to an object that comes later in
        // the file and has no entry in the scope yet.
        pending.push_back({comp, &c, scope, cpath});
      }
    }
    if (desc.contains("children")) {
      const Json& children = desc["children"];
      if (!children.is_array()) return MakeError(where(path + "/children") + "expected an array");
      for (size_t i = 0; i < children.size(); ++i) {
        GameObject* child = nullptr;
        // Children keep this file's scope and prefab depth; only the level goes up.
        Status s = Build(children[i], scope, fmt::format("{}/children/{}", path, i), &go->transform(), doc, child, depth,
                         level + 1);
        if (!s) return s;
      }
    }
    // Set last so that deactivating does not run before the children exist.
    if (desc.contains("active")) {
      bool active = true;
      Status s = FieldTraits<bool>::Read(desc["active"], active, Context(*scope, path + "/active"));
      if (!s) return s;
      go->SetActive(active);
    }
    return {};
  }

  // Reads the queued components' fields in the order they were queued. Run it after the last
  // Build, or references to objects not built yet would find nothing.
  Status FillFields() {
    for (auto& p : pending) {
      const TypeInfo& type = p.component->Type();
      for (auto& [key, value] : p.desc->items()) {
        // These keys belong to the component entry itself: Build has dealt with the first three,
        // and "comment" is for readers of the file.
        if (key == "type" || key == "id" || key == "enabled" || key == "comment") continue;
        const FieldInfo* field = type.FindField(key);
        if (!field)
          return MakeError(fmt::format("{}: {}/{}: {} has no field \"{}\"", p.scope->file, p.path, key, type.name, key));
        Status s = field->read(*p.component, value, Context(*p.scope, p.path + "/" + key));
        if (!s) return s;
      }
    }
    return {};
  }

 private:
  Engine& m_engine;
  int m_sceneIndex;
};

// A part of the pose that is not set leaves what the description gave.
void ApplyPose(GameObject* go, const SpawnPose& pose) {
  if (pose.position) go->transform().SetPosition(*pose.position);
  if (pose.rotation) go->transform().SetRotation(*pose.rotation);
}

}  // namespace

Result<std::vector<GameObject*>> SceneLoader::LoadScene(const Json& doc, std::string_view file, int sceneIndex,
                                                        const std::function<void()>& beforeAwake) {
  // The copy gives the document a shared owner, which the objects' sourceSpec needs after the
  // caller's doc is gone.
  return LoadScene(std::make_shared<const Json>(doc), file, sceneIndex, beforeAwake);
}

Result<std::vector<GameObject*>> SceneLoader::LoadScene(std::shared_ptr<const Json> shared, std::string_view file,
                                                        int sceneIndex, const std::function<void()>& beforeAwake) {
  Builder b(m_engine, sceneIndex);
  auto scope = std::make_shared<Scope>();
  scope->file = std::string(file);
  std::vector<GameObject*> roots;
  Status s;
  if (!shared->is_object() || !shared->contains("objects") || !(*shared)["objects"].is_array()) {
    s = MakeError(fmt::format("{}: a scene file needs an \"objects\" array", file));
  } else {
    const Json& objects = (*shared)["objects"];
    // Stops at the first object that fails; its error is the one reported.
    for (size_t i = 0; i < objects.size() && s.ok(); ++i) {
      GameObject* go = nullptr;
      s = b.Build(objects[i], scope, fmt::format("/objects/{}", i), nullptr, shared, go);
      if (s.ok()) roots.push_back(go);
    }
  }
  if (s.ok()) s = b.FillFields();
  if (!s) {
    // Covers the objects of earlier, successful entries too, so a scene is never left half loaded.
    m_engine.world().AbandonConstruction(b.created);
    return MakeError(s.error());
  }
  // Runs only once the whole scene has been built and its fields read, so a file with errors never
  // triggers it.
  if (beforeAwake) beforeAwake();
  m_engine.world().FinishConstruction(b.created);
  return roots;
}

// Shared by Instantiate, InstantiatePrefab and Clone. outerIds is searched when an id is not found
// among the new objects; it is null except for clones.
Result<GameObject*> SceneLoader::Build(std::shared_ptr<const Json> doc, const Json& desc, std::string_view file,
                                       std::shared_ptr<const SourceIds> outerIds, Transform* parent, SpawnPose pose) {
  Builder b(m_engine, -1);
  auto scope = std::make_shared<Scope>();
  scope->file = std::string(file);
  scope->table->outer = std::move(outerIds);
  GameObject* go = nullptr;
  Status s = b.Build(desc, scope, "", parent, doc, go);
  if (s.ok()) s = b.FillFields();
  if (!s) {
    m_engine.world().AbandonConstruction(b.created);
    return MakeError(s.error());
  }
  // Applied after the description's own position and rotation, which it replaces, and before
  // FinishConstruction, so that step already sees the final pose.
  ApplyPose(go, pose);
  m_engine.world().FinishConstruction(b.created);
  return go;
}

Result<GameObject*> SceneLoader::Instantiate(const Json& desc, std::string_view file, Transform* parent, SpawnPose pose) {
  // desc belongs to the caller, while the new objects keep pointers into their description, so
  // they get a copy they can own.
  auto shared = std::make_shared<const Json>(desc);
  return Build(shared, *shared, file, nullptr, parent, pose);
}

Result<GameObject*> SceneLoader::InstantiatePrefab(std::string_view assetPath, Transform* parent, SpawnPose pose) {
  auto doc = m_engine.assets().LoadJson(assetPath);
  if (!doc) return MakeError(doc.error());
  return Build(doc.value(), *doc.value(), assetPath, nullptr, parent, pose);
}

// Builds again from the stored description, not from the live object: fields changed since it was
// loaded are not carried over, apart from the name.
Result<GameObject*> SceneLoader::Clone(const GameObject& original, Transform* parent, SpawnPose pose) {
  if (!original.sourceSpec)
    return MakeError(fmt::format("\"{}\" was made by code and has no description to copy", original.name));
  // The copy gets its own ids, so references inside it point into the copy; references to
  // other objects of the original's file point where the original's do.
  auto r = Build(original.sourceSpec, *original.sourceSpec, original.sourceFile, original.sourceIds, parent, pose);
  // Uses the original's present name, so "Crate" gives "Crate (Clone)" and a copy of that copy
  // "Crate (Clone) (Clone)".
  if (r.ok()) r.value()->name = original.name + " (Clone)";
  return r;
}

}  // namespace fw
