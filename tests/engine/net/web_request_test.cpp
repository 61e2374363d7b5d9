#include "engine/net/web_request.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/net/network.h"
#include "engine/net/web_request_system.h"
#include "support/http_test_server.h"
#include "support/test_context.h"

namespace {

using fw::WebFailure;
using fw::WebRequest;
using fw::WebRequestOptions;
using fw::WebResponse;
using fw::testing::HttpTestResponse;
using fw::testing::HttpTestServer;

/// Holds a scripted answer back until the test opens it, so "not done yet" is certain.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return open; });
  }
};

/// Waits on a request from a routine and keeps what it saw.
class NetTestWaiter : public fw::Component {
  FW_COMPONENT(NetTestWaiter)
 public:
  std::shared_ptr<WebRequest> request;
  bool resumed = false;
  int status = 0;
  std::string text;

  fw::Routine Wait() {
    co_await fw::WaitOn(request);
    resumed = true;
    status = request->status();
    text = request->text();
  }
};
FW_REGISTER_COMPONENT(NetTestWaiter)

WebRequestOptions Quick() {
  WebRequestOptions o;
  o.connectTimeoutSeconds = 5;
  o.timeoutSeconds = 5;
  return o;
}

class WebRequestTest : public ::testing::Test {
 protected:
  WebRequestTest() { fw::AddWebRequests(ctx.engine()); }
  ~WebRequestTest() override {
    gate->Open();
    fw::Network::SetOfflineOverride(false);
  }

  /// Steps frames until the request is done; returns how many ran. The real-time bound only
  /// keeps a broken build from hanging the suite.
  int RunUntilDone(const WebRequest& request) {
    int frames = 0;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request.isDone() && std::chrono::steady_clock::now() < giveUp) {
      ctx.Frame();
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }

  HttpTestServer server;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  fw::testing::TestContext ctx;
};

TEST_F(WebRequestTest, GetDeliversStatusBodyAndHeadersAtAFrameBoundary) {
  server.Route("/hello", HttpTestResponse::Ok("hello there", "text/greeting"));
  auto req = WebRequest::Get(server.Url("/hello?x=1"), Quick());
  EXPECT_FALSE(req->isDone());
  EXPECT_TRUE(req->KeepWaiting());
  // However fast the worker is, the result only lands when a frame starts.
  ASSERT_TRUE(server.WaitForRequests(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(req->isDone());

  RunUntilDone(*req);
  ASSERT_TRUE(req->isDone());
  EXPECT_TRUE(req->succeeded());
  EXPECT_FALSE(req->isNetworkError());
  EXPECT_FALSE(req->isHttpError());
  EXPECT_EQ(req->status(), 200);
  EXPECT_EQ(req->text(), "hello there");
  EXPECT_EQ(req->header("content-type"), "text/greeting");
  EXPECT_EQ(req->error(), "");

  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/hello");
  EXPECT_EQ(seen[0].target, "/hello?x=1");
  EXPECT_NE(seen[0].Header("User-Agent").find("Freewheel/"), std::string::npos);
}

TEST_F(WebRequestTest, ErrorStatusesAreHttpErrorsWithTheirBody) {
  server.Route("/missing", HttpTestResponse::Status(404, "nothing here"));
  server.Route("/broken", HttpTestResponse::Status(500, "oops"));
  HttpTestResponse hostile = HttpTestResponse::Status(503, "x");
  hostile.reason = "\x1b[2JGone\x07";  // the server's text reaches log lines: no raw escapes
  server.Route("/hostile", hostile);
  struct Case {
    const char* path;
    int status;
    const char* body;
    const char* error;
  } cases[] = {{"/missing", 404, "nothing here", "HTTP 404 Not Found"},
               {"/broken", 500, "oops", "HTTP 500 Internal Server Error"},
               {"/hostile", 503, "x", "HTTP 503 \\x1b[2JGone\\x07"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto req = WebRequest::Get(server.Url(c.path), Quick());
    RunUntilDone(*req);
    ASSERT_TRUE(req->isDone());
    EXPECT_TRUE(req->isHttpError());
    EXPECT_FALSE(req->isNetworkError());
    EXPECT_FALSE(req->succeeded());
    EXPECT_EQ(req->failure(), WebFailure::Http);
    EXPECT_EQ(req->status(), c.status);
    EXPECT_EQ(req->text(), c.body);
    EXPECT_NE(req->error().find(c.error), std::string::npos) << req->error();
    EXPECT_NE(req->error().find(server.Url(c.path)), std::string::npos) << req->error();
    EXPECT_EQ(req->error().find('\x1b'), std::string::npos);
  }
}

TEST_F(WebRequestTest, HangingServerTimesOutWhileFramesKeepRunning) {
  server.Route("/hang", HttpTestResponse::Hang());
  WebRequestOptions options;
  options.timeoutSeconds = 0.3;
  auto req = WebRequest::Get(server.Url("/hang"), options);
  uint64_t framesBefore = ctx.engine().framesRun();
  int frames = RunUntilDone(*req);

  ASSERT_TRUE(req->isDone());
  EXPECT_GT(frames, 1);
  EXPECT_EQ(ctx.engine().framesRun(), framesBefore + static_cast<uint64_t>(frames));
  EXPECT_TRUE(req->isNetworkError());
  EXPECT_EQ(req->failure(), WebFailure::Timeout);
  EXPECT_EQ(req->status(), 0);
  EXPECT_NE(req->error().find("timed out"), std::string::npos) << req->error();
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(WebRequestTest, BrokenConnectionsAreNetworkErrors) {
  server.Route("/reset", HttpTestResponse::Reset());
  server.Route("/cut", HttpTestResponse::CloseMidBody(std::string(2000, 'x')));
  server.Route("/loop", HttpTestResponse::Redirect("/loop"));
  std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/x";
  std::string tlsToPlain = "https://127.0.0.1:" + std::to_string(server.port()) + "/reset";
  const std::string urls[] = {server.Url("/reset"), server.Url("/cut"), server.Url("/loop"), refused, tlsToPlain};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    auto req = WebRequest::Get(url, Quick());
    RunUntilDone(*req);
    ASSERT_TRUE(req->isDone());
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_FALSE(req->isHttpError());
    EXPECT_EQ(req->failure(), WebFailure::Connection);
    EXPECT_NE(req->error().find(url), std::string::npos) << req->error();
  }
}

TEST_F(WebRequestTest, RedirectsAreFollowedButNeverToLocalFiles) {
  server.Route("/old", HttpTestResponse::Redirect("/new"));
  server.Route("/new", HttpTestResponse::Ok("moved here"));
  server.Route("/sneaky", HttpTestResponse::Redirect("file:///etc/passwd"));

  auto moved = WebRequest::Get(server.Url("/old"), Quick());
  auto sneaky = WebRequest::Get(server.Url("/sneaky"), Quick());
  RunUntilDone(*moved);
  RunUntilDone(*sneaky);
  EXPECT_TRUE(moved->succeeded());
  EXPECT_EQ(moved->text(), "moved here");
  EXPECT_TRUE(sneaky->isNetworkError());
  EXPECT_EQ(sneaky->text(), "");
}

TEST_F(WebRequestTest, RoutineResumesOnlyOnceTheAnswerArrived) {
  auto gateRef = gate;
  server.Route("/slow", [gateRef](const fw::testing::HttpTestRequest&) {
    gateRef->Wait();
    return HttpTestResponse::Ok("worth the wait");
  });
  auto* waiter = ctx.SpawnWith<NetTestWaiter>("waiter");
  waiter->request = WebRequest::Get(server.Url("/slow"), Quick());
  waiter->StartRoutine(waiter->Wait());

  ASSERT_TRUE(server.WaitForRequests(1));
  ctx.Frames(5);
  EXPECT_FALSE(waiter->resumed);

  gate->Open();
  RunUntilDone(*waiter->request);
  // Same frame: the result lands at the frame start, the routine resumes after Update.
  EXPECT_TRUE(waiter->resumed);
  EXPECT_EQ(waiter->status, 200);
  EXPECT_EQ(waiter->text, "worth the wait");
}

TEST_F(WebRequestTest, CallbackOfADestroyedOwnerDoesNothing) {
  auto gateRef = gate;
  server.Route("/slow", [gateRef](const fw::testing::HttpTestRequest&) {
    gateRef->Wait();
    return HttpTestResponse::Ok("late");
  });
  fw::GameObject* owner = ctx.Spawn("owner");
  fw::GameObject* survivor = ctx.Spawn("survivor");
  int ownerCalls = 0, survivorCalls = 0, freeCalls = 0;
  auto req = WebRequest::Get(server.Url("/slow"), Quick());
  req->OnComplete(owner, [&](const WebRequest&) { ++ownerCalls; });
  req->OnComplete(survivor, [&](const WebRequest& r) {
    ++survivorCalls;
    EXPECT_EQ(r.text(), "late");
  });
  req->OnComplete([&](const WebRequest&) { ++freeCalls; });

  ctx.world().Destroy(owner);
  ctx.Frame();
  gate->Open();
  RunUntilDone(*req);

  EXPECT_EQ(ownerCalls, 0);
  EXPECT_EQ(survivorCalls, 1);
  EXPECT_EQ(freeCalls, 1);
  // A callback added after completion runs at once.
  req->OnComplete(survivor, [&](const WebRequest&) { ++survivorCalls; });
  EXPECT_EQ(survivorCalls, 2);
}

TEST_F(WebRequestTest, OversizeBodyIsRefusedWithOrWithoutContentLength) {
  HttpTestResponse streamed = HttpTestResponse::Ok(std::string(4096, 'b'));
  streamed.sendContentLength = false;
  server.Route("/announced", HttpTestResponse::Ok(std::string(4096, 'a')));
  server.Route("/streamed", streamed);
  server.Route("/fits", HttpTestResponse::Ok(std::string(1024, 'c')));
  WebRequestOptions options = Quick();
  options.maxBodyBytes = 1024;

  for (const char* path : {"/announced", "/streamed"}) {
    SCOPED_TRACE(path);
    auto req = WebRequest::Get(server.Url(path), options);
    RunUntilDone(*req);
    ASSERT_TRUE(req->isDone());
    EXPECT_EQ(req->failure(), WebFailure::TooLarge);
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_EQ(req->text(), "");
    EXPECT_NE(req->error().find("larger than 1024 bytes"), std::string::npos) << req->error();
  }
  auto fits = WebRequest::Get(server.Url("/fits"), options);
  RunUntilDone(*fits);
  EXPECT_TRUE(fits->succeeded());
  EXPECT_EQ(fits->text().size(), 1024u);
}

TEST_F(WebRequestTest, RefusedAddressesNeverReachTheNetwork) {
  const std::string urls[] = {
      "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x",
      "javascript:alert(1)",
      "gopher://127.0.0.1/",
      "127.0.0.1/no-scheme",
      "",
      "http://127.0.0.1:" + std::to_string(server.port()) + "/a b",
      "http://127.0.0.1:" + std::to_string(server.port()) + "/x\r\nX-Injected: 1",
      "http://",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    auto req = WebRequest::Get(url, Quick());
    EXPECT_FALSE(req->isDone());  // even a refusal arrives at a frame boundary
    ctx.Frame();
    ASSERT_TRUE(req->isDone());
    EXPECT_EQ(req->failure(), WebFailure::BadUrl);
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_NE(req->error().find("refused"), std::string::npos) << req->error();
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(WebRequestTest, PostSendsBodyAndContentType) {
  server.Route("/events", HttpTestResponse::Status(201, "stored"));
  std::string payload = R"({"events":["level_start","level_start_on"]})";
  auto req = WebRequest::Post(server.Url("/events"), payload, "application/json", Quick());
  RunUntilDone(*req);
  EXPECT_TRUE(req->succeeded());
  EXPECT_EQ(req->status(), 201);
  EXPECT_EQ(req->text(), "stored");

  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, payload);
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
}

TEST_F(WebRequestTest, OfflineOverrideFailsFastWithoutTraffic) {
  server.Route("/probe", HttpTestResponse::Ok("pong"));
  fw::Network::SetOfflineOverride(true);
  auto offline = WebRequest::Get(server.Url("/probe"), Quick());
  ctx.Frame();
  ASSERT_TRUE(offline->isDone());
  EXPECT_EQ(offline->failure(), WebFailure::Offline);
  EXPECT_TRUE(offline->isNetworkError());
  EXPECT_NE(offline->error().find("offline"), std::string::npos);
  EXPECT_EQ(server.RequestCount(), 0u);

  fw::Network::SetOfflineOverride(false);
  auto online = WebRequest::Get(server.Url("/probe"), Quick());
  RunUntilDone(*online);
  EXPECT_TRUE(online->succeeded());
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(WebRequestTest, AbortEndsTheRequestAtOnce) {
  server.Route("/hang", HttpTestResponse::Hang());
  auto req = WebRequest::Get(server.Url("/hang"), Quick());
  int calls = 0;
  req->OnComplete([&](const WebRequest& r) {
    ++calls;
    EXPECT_EQ(r.failure(), WebFailure::Aborted);
  });
  ASSERT_TRUE(server.WaitForRequests(1));
  req->Abort();
  EXPECT_TRUE(req->isDone());
  EXPECT_TRUE(req->isNetworkError());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ctx.engine().GetSystem<fw::WebRequestSystem>()->inFlight(), 0u);
  req->Abort();
  ctx.Frames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(req->failure(), WebFailure::Aborted);
}

// A run on the game clock hears each answer on a fixed frame, in the order it asked, however long
// the server or the worker takes; an aborted request holds nothing up.
TEST_F(WebRequestTest, OnTheGameClockAnswersArriveOnTheNextFrameInSendingOrder) {
  ctx.engine().GetSystem<fw::WebRequestSystem>()->SetOnGameClock(true);
  HttpTestResponse slow = HttpTestResponse::Ok("slow");
  slow.delay = std::chrono::milliseconds(300);
  server.Route("/slow", slow);
  server.Route("/fast", HttpTestResponse::Ok("fast"));
  server.Route("/hang", HttpTestResponse::Hang());
  std::vector<std::string> heard;
  auto first = WebRequest::Get(server.Url("/slow"), Quick());
  auto second = WebRequest::Get(server.Url("/fast"), Quick());
  auto hung = WebRequest::Get(server.Url("/hang"), Quick());
  for (auto* r : {&first, &second}) (*r)->OnComplete([&](const WebRequest& done) { heard.push_back(done.text()); });
  ASSERT_TRUE(server.WaitForRequests(3));
  hung->Abort();

  ctx.Frame();  // the frame that asked: its end waits for the answers
  EXPECT_FALSE(first->isDone());
  EXPECT_FALSE(second->isDone());
  ctx.Frame();
  ASSERT_TRUE(first->isDone());
  ASSERT_TRUE(second->isDone());
  EXPECT_EQ(heard, (std::vector<std::string>{"slow", "fast"}));
  EXPECT_EQ(hung->failure(), WebFailure::Aborted);

  // A request of a later frame keeps to the same rule.
  auto later = WebRequest::Get(server.Url("/slow"), Quick());
  ctx.Frames(2);
  EXPECT_TRUE(later->succeeded()) << later->error();
  EXPECT_EQ(ctx.engine().GetSystem<fw::WebRequestSystem>()->inFlight(), 0u);
}

// The test executables' guard: an address off this machine fails the test and is never sent.
TEST_F(WebRequestTest, ATestThatReachesForTheOutsideNetworkFailsAndSendsNothing) {
  static std::shared_ptr<WebRequest> outside;
  static WebResponse performed;
  EXPECT_NONFATAL_FAILURE(outside = WebRequest::Get("https://connectivitycheck.gstatic.com/generate_204", Quick()),
                          "outside network");
  EXPECT_NONFATAL_FAILURE(performed = WebRequest::Perform("POST", "https://events.example.com/batch", "{}",
                                                          "application/json", Quick()),
                          "outside network");
  RunUntilDone(*outside);
  EXPECT_EQ(outside->failure(), WebFailure::Offline);
  EXPECT_EQ(performed.failure, WebFailure::Offline);
  outside.reset();
}

TEST_F(WebRequestTest, ManyRequestsShareTheWorker) {
  server.Route("/n", [](const fw::testing::HttpTestRequest& r) { return HttpTestResponse::Ok(r.target); });
  std::vector<std::shared_ptr<WebRequest>> requests;
  for (int i = 0; i < 24; ++i) requests.push_back(WebRequest::Get(server.Url("/n?i=" + std::to_string(i)), Quick()));
  for (auto& r : requests) RunUntilDone(*r);
  for (int i = 0; i < 24; ++i) {
    EXPECT_TRUE(requests[i]->succeeded()) << requests[i]->error();
    EXPECT_EQ(requests[i]->text(), "/n?i=" + std::to_string(i));
  }
}

TEST_F(WebRequestTest, FileAddressesReadLocalDocuments) {
  auto path = std::filesystem::temp_directory_path() / ("fw_web_request_" + std::to_string(::getpid()) + ".json");
  std::ofstream(path) << R"({"AllAds":false})";
  auto doc = WebRequest::Get("file://" + path.string(), Quick());
  auto missing = WebRequest::Get("file://" + path.string() + ".missing", Quick());
  auto post = WebRequest::Post("file://" + path.string(), "x", "text/plain", Quick());
  RunUntilDone(*doc);
  RunUntilDone(*missing);
  RunUntilDone(*post);
  std::filesystem::remove(path);

  EXPECT_TRUE(doc->succeeded()) << doc->error();
  EXPECT_EQ(doc->status(), 200);
  EXPECT_EQ(doc->text(), R"({"AllAds":false})");
  EXPECT_EQ(missing->failure(), WebFailure::Connection);
  EXPECT_NE(missing->error().find(".missing"), std::string::npos) << missing->error();
  EXPECT_EQ(post->failure(), WebFailure::BadUrl);
}

// Both ways of fetching stop an endless file at the size limit instead of reading it all, and a
// blocking transfer ends soon after its abort flag turns true.
TEST(WebRequestPerform, EndlessFileStopsAtTheLimitAndAbortEndsAHungTransfer) {
  fw::WebRequestOptions small;
  small.maxBodyBytes = 4096;
  fw::WebResponse zero = WebRequest::Perform("GET", "file:///dev/zero", {}, {}, small);
  EXPECT_EQ(zero.failure, WebFailure::TooLarge) << zero.error;

  HttpTestServer server;
  server.Route("/hang", HttpTestResponse::Hang());
  auto flag = std::make_shared<std::atomic<bool>>(false);
  fw::WebRequestOptions o;
  o.abort = flag;
  auto answer = std::async(std::launch::async, [&] { return WebRequest::Perform("POST", server.Url("/hang"), "{}", "application/json", o); });
  ASSERT_TRUE(server.WaitForRequests(1));
  flag->store(true);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  fw::WebResponse r = answer.get();
  EXPECT_EQ(r.failure, WebFailure::Aborted);
  EXPECT_NE(r.error.find("aborted"), std::string::npos) << r.error;
}

TEST(WebRequestLifetime, ShutdownWithRequestsInFlightEndsThemWithoutCallbacks) {
  HttpTestServer server;
  server.Route("/hang", HttpTestResponse::Hang());
  std::vector<std::shared_ptr<WebRequest>> requests;
  int calls = 0;
  {
    fw::testing::TestContext ctx;
    fw::AddWebRequests(ctx.engine());
    for (int i = 0; i < 4; ++i) {
      requests.push_back(WebRequest::Get(server.Url("/hang")));  // default 30 s time-out
      requests.back()->OnComplete([&](const WebRequest&) { ++calls; });
    }
    ASSERT_TRUE(server.WaitForRequests(4));
    ctx.Frames(2);
  }
  for (auto& r : requests) {
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->failure(), WebFailure::Unavailable);
    EXPECT_NE(r->error().find("shut down"), std::string::npos);
    r->Abort();  // harmless after the engine is gone
  }
  EXPECT_EQ(calls, 0);
}

TEST(WebRequestLifetime, WithoutTheSystemARequestFailsAtOnce) {
  fw::testing::TestContext ctx;
  auto req = WebRequest::Get("http://127.0.0.1:9/x");
  EXPECT_TRUE(req->isDone());
  EXPECT_EQ(req->failure(), WebFailure::Unavailable);
  EXPECT_TRUE(ctx.log().Contains("no WebRequestSystem"));
}

}  // namespace
