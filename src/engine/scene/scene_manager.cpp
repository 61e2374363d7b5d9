/*
 * Switches scenes at the end of a frame, picking them from a build list by index, short name or
 * path. LoadScene only records an index, while LoadSceneAsync starts a thread that reads and
 * parses the file. EndOfFrame carries out the recorded request first, then the async jobs in the
 * order they were asked for. Both ways meet in Activate, which has the loader build the objects
 * and moves the active index only on success. A worker writes only to its own job, never to the
 * build list or the active index.
 */
#include "engine/scene/scene_manager.h"

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace fw {

SceneManager::SceneManager(Engine& engine, std::vector<std::string> buildScenes)
    : m_engine(engine), m_loader(engine), m_buildScenes(std::move(buildScenes)) {}

// Waits for reads still running: a worker writes into its AsyncJob until it ends, and destroying a
// joinable std::thread terminates the process.
SceneManager::~SceneManager() {
  for (auto& job : m_jobs)
    if (job->worker.joinable()) job->worker.join();
}

// Cuts the folders first, so a dot in a folder name does no harm: "Scenes/Game.json" becomes
// "Game.json", then "Game".
std::string SceneManager::NameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

// The first entry that matches by path or by name wins, so of two scenes with the same short name
// the later one needs its path.
int SceneManager::BuildIndexOf(std::string_view nameOrPath) const {
  for (size_t i = 0; i < m_buildScenes.size(); ++i)
    if (m_buildScenes[i] == nameOrPath || NameOf(m_buildScenes[i]) == nameOrPath) return static_cast<int>(i);
  return -1;
}

std::string SceneManager::activeSceneName() const {
  if (m_activeIndex < 0 || m_activeIndex >= static_cast<int>(m_buildScenes.size())) return {};
  return NameOf(m_buildScenes[static_cast<size_t>(m_activeIndex)]);
}

void SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m_buildScenes.size())) {
    Log::Error("LoadScene: no scene at build index {}", buildIndex);
    return;
  }
  // Only one request is kept: a second call before EndOfFrame replaces the first.
  m_pendingIndex = buildIndex;
}

void SceneManager::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("LoadScene: no scene named \"{}\" in the build list", name);
    return;
  }
  LoadScene(index);
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    auto failed = std::make_shared<AsyncSceneLoad>();
    failed->error = fmt::format("no scene named \"{}\" in the build list", name);
    failed->isDone = true;
    Log::Error("LoadSceneAsync: {}", failed->error);
    return failed;
  }
  return LoadSceneAsync(index);
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(int buildIndex) {
  auto job = std::make_unique<AsyncJob>();
  job->state = std::make_shared<AsyncSceneLoad>();
  job->state->buildIndex = buildIndex;
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m_buildScenes.size())) {
    job->state->error = fmt::format("no scene at build index {}", buildIndex);
    job->state->isDone = true;
    Log::Error("LoadSceneAsync: {}", job->state->error);
    return job->state;
  }
  // The path is resolved here, on the calling thread; a failure travels to the worker as text and
  // comes out of EndOfFrame like a read error.
  auto file = m_engine.assets().Resolve(m_buildScenes[static_cast<size_t>(buildIndex)]);
  auto state = job->state;
  // The job lives on the heap, so this pointer holds while m_jobs grows or shrinks; the job is
  // freed only after its thread is joined.
  AsyncJob* raw = job.get();
  std::string path = file.ok() ? file.value() : std::string();
  std::string resolveError = file.ok() ? std::string() : file.error();
  job->worker = std::thread([raw, path, resolveError] {
    Result<nlohmann::json> doc = resolveError.empty() ? AssetStore::ReadJsonFile(path) : Result<nlohmann::json>(MakeError(resolveError));
    std::lock_guard lock(raw->mutex);
    raw->doc = std::move(doc);
    raw->parsed = true;
    raw->state->progress = 0.9f;
  });
  m_jobs.push_back(std::move(job));
  return state;
}

Status SceneManager::Activate(int index, std::shared_ptr<const nlohmann::json> doc) {
  const std::string& path = m_buildScenes[static_cast<size_t>(index)];
  // The new file is built in full (no lifecycle call yet) before the running scene goes, so a
  // broken file leaves the running scene and its index in place.
  auto roots = m_loader.LoadScene(std::move(doc), path, index, [this] { m_engine.world().DestroySceneObjects(); });
  if (!roots) {
    Log::Error("scene {} failed to load; the running scene stays: {}", path, roots.error());
    return MakeError(roots.error());
  }
  m_activeIndex = index;
  ++m_loadCount;
  Log::Debug("scene {} loaded ({} root objects)", NameOf(path), roots.value().size());
  // Iterates over a copy, since a listener may add another and reallocate the vector; the new one
  // is first called at the next switch.
  auto listeners = m_listeners;
  for (auto& l : listeners) l(index);
  return {};
}

Status SceneManager::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m_buildScenes.size()))
    return MakeError(fmt::format("no scene at build index {}", buildIndex));
  auto doc = m_engine.assets().LoadJson(m_buildScenes[static_cast<size_t>(buildIndex)]);
  if (!doc) {
    Log::Error("scene {}: {}", m_buildScenes[static_cast<size_t>(buildIndex)], doc.error());
    return MakeError(doc.error());
  }
  return Activate(buildIndex, doc.value());
}

void SceneManager::EndOfFrame() {
  if (m_pendingIndex >= 0) {
    int index = m_pendingIndex;
    // Cleared before the load, so that a LoadScene call made by a listener during it is kept for
    // the next EndOfFrame.
    m_pendingIndex = -1;
    (void)LoadSceneNow(index);
  }
  for (size_t i = 0; i < m_jobs.size();) {
    AsyncJob& job = *m_jobs[i];
    // Once activation is allowed the scene comes at this frame's end, the read waited for if it
    // is still going: the frame it arrives on never depends on how busy the machine is.
    if (!job.state->allowSceneActivation) {
      ++i;
      continue;
    }
    // After the join the worker's writes are visible here, so doc is read without taking the
    // mutex.
    job.worker.join();
    if (!job.doc) {
      job.state->error = job.doc.error();
      Log::Error("scene load failed: {}", job.doc.error());
    } else {
      Status s = Activate(job.state->buildIndex, std::make_shared<const nlohmann::json>(std::move(job.doc).value()));
      if (!s) job.state->error = s.error();
    }
    job.state->progress = 1.0f;
    job.state->isDone = true;
    // The next job slides into slot i, which is why i does not advance here.
    m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace fw
