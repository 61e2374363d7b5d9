#include "engine/device/android_bridge.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "engine/device/java_class.h"
#include "engine/device/java_exception.h"
#include "engine/device/system_info.h"

namespace {

using fw::JavaClass;
using fw::JavaException;
using fw::JavaObject;
using nlohmann::json;

// Runs fn and returns the Java class of what it threw ("" if nothing).
template <class F>
std::string ThrownClass(F&& fn) {
  // Only JavaException is turned into a result; any other exception type passes through and fails
  // the test.
  try {
    fn();
  } catch (const JavaException& e) {
    return e.javaClass();
  }
  return "";
}

// Hands the caller a handle of its own on each call. The temporary class handle is released before
// the function returns.
JavaObject CurrentActivity() {
  return JavaClass(fw::AndroidBridge::kPlayerClass).GetStatic<JavaObject>("currentActivity");
}

// The way the quality reduction switches sustained performance on: activity, window, call,
// every handle released whatever happens.
std::string ApplySustainedPerformance() {
  // The activity is a temporary and is gone after the first statement; the window is released on
  // leaving the block, by return or by exception. Callers compare the result with enabled or with
  // the start of the failure text.
  try {
    JavaObject window = CurrentActivity().Call<JavaObject>("getWindow");
    window.Call("setSustainedPerformanceMode", true);
    return "enabled";
  } catch (const JavaException& e) {
    return e.javaClass() + ": " + e.message();
  }
}

TEST(AndroidBridge, OnTheDesktopThereIsNoAndroid) {
  fw::testing::TestContext ctx;
  auto device = fw::AddDeviceSystems(ctx.engine(), std::nullopt);
  EXPECT_FALSE(device.bridge->available());
  EXPECT_EQ(ThrownClass([] { (void)JavaClass(fw::AndroidBridge::kPlayerClass); }), "java.lang.UnsupportedOperationException");
  EXPECT_EQ(ThrownClass([] { JavaClass("java.lang.Runtime"); }), "java.lang.UnsupportedOperationException");
  // What a desktop has answers for.
  EXPECT_EQ(JavaClass("android.os.Build$VERSION").GetStatic<int>("SDK_INT"), fw::AndroidBridge::kDesktopSdkLevel);
  EXPECT_FALSE(JavaClass("android.os.Build").GetStatic<std::string>("HARDWARE").empty());
  EXPECT_EQ(JavaClass("android.opengl.GLES20").CallStatic<std::string>("glGetString", 0x1F01), "");
  device.info->SetGraphicsDevice({"Mesa Intel(R) UHD Graphics 620", "Intel", "OpenGLCore", 0});
  EXPECT_EQ(JavaClass("android.opengl.GLES20").CallStatic<std::string>("glGetString", 0x1F01), "Mesa Intel(R) UHD Graphics 620");
  EXPECT_EQ(ThrownClass([] { JavaObject("android.content.Intent", "android.settings.WIFI_SETTINGS"); }),
            "java.lang.UnsupportedOperationException");
  EXPECT_EQ(device.bridge->liveHandles(), 0u);
}

TEST(AndroidBridge, WithoutAnyBridgeCallsFailTheSameWay) {
  fw::testing::TestContext ctx;  // no device systems at all
  // The class is the same as with an unavailable bridge, so game code needs just one handler for
  // both situations.
  EXPECT_EQ(ThrownClass([] { JavaClass("java.lang.Runtime"); }), "java.lang.UnsupportedOperationException");
}

TEST(AndroidBridge, ProfileFailuresReachTheCallerWithTheirClass) {
  json doc = fw::testing::FixturePhone();
  // A key names a class, whose lookup then fails, or a class and a member; the star stands for the
  // member name. The value is the exception's class, or an object that adds a message.
  doc["android"]["fail"] = {
      {"android.os.Build$VERSION.SDK_INT", "java.lang.NoSuchFieldError"},
      {"android.os.Build", "java.lang.ClassNotFoundException"},
      {"android.opengl.GLES20.glGetString", {{"exception", "java.lang.RuntimeException"}, {"message", "no current context"}}},
      {"java.lang.Runtime.*", "java.lang.SecurityException"},
      {"android.app.ActivityManager.getMemoryInfo", "android.os.DeadObjectException"},
      {"android.view.Window.setSustainedPerformanceMode", "java.lang.UnsupportedOperationException"},
  };
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, doc);

  EXPECT_EQ(ThrownClass([] { JavaClass("android.os.Build$VERSION").GetStatic<int>("SDK_INT"); }), "java.lang.NoSuchFieldError");
  // A failing SDK_INT leaves its neighbour readable, and the entry for android.os.Build does not
  // spread to the nested VERSION class.
  EXPECT_EQ(ThrownClass([] { JavaClass("android.os.Build$VERSION").GetStatic<std::string>("RELEASE"); }), "");
  EXPECT_EQ(ThrownClass([] { JavaClass("android.os.Build"); }), "java.lang.ClassNotFoundException");
  EXPECT_EQ(ThrownClass([] { JavaClass("java.lang.Runtime").CallStatic<JavaObject>("getRuntime"); }), "java.lang.SecurityException");
  EXPECT_EQ(ThrownClass([] {
              JavaObject manager = CurrentActivity().Call<JavaObject>("getSystemService", "activity");
              JavaObject record("android.app.ActivityManager$MemoryInfo");
              // Both local objects hold handles when this throws. Unwinding the lambda releases
              // them, which the count at the end of the test confirms.
              manager.Call("getMemoryInfo", record);
            }),
            "android.os.DeadObjectException");
  try {
    JavaClass gles("android.opengl.GLES20");
    gles.CallStatic<std::string>("glGetString", gles.GetStatic<int>("GL_RENDERER"));
    // Without this line a call that returns normally would skip the checks in the handler and pass
    // unnoticed.
    ADD_FAILURE() << "glGetString did not throw";
  } catch (const JavaException& e) {
    EXPECT_EQ(e.javaClass(), "java.lang.RuntimeException");
    EXPECT_EQ(e.message(), "no current context");
    EXPECT_STREQ(e.what(), "java.lang.RuntimeException: no current context");
  }
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the message open.
  EXPECT_EQ(ApplySustainedPerformance().rfind("java.lang.UnsupportedOperationException: ", 0), 0u);
  EXPECT_FALSE(device.bridge->sustainedPerformanceMode());
  EXPECT_EQ(device.bridge->liveHandles(), 0u) << testing::PrintToString(device.bridge->LiveHandleDescriptions());
}

TEST(AndroidBridge, MembersFollowThePhonesSdkLevel) {
  // The table sits on the borders: sustained performance mode needs level 24 and VibrationEffect
  // level 26, so 24 has the first without the second.
  struct Case {
    int sdk;
    bool sustained;
    bool effects;
  } cases[] = {{23, false, false}, {24, true, false}, {26, true, true}};
  for (const Case& c : cases) {
    // Adds the level to failure messages from this round of the loop.
    SCOPED_TRACE(c.sdk);
    json doc = fw::testing::FixturePhone();
    doc["android"]["sdkInt"] = c.sdk;
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, doc);
    EXPECT_EQ(ApplySustainedPerformance() == "enabled", c.sustained);
    EXPECT_EQ(device.bridge->sustainedPerformanceMode(), c.sustained);
    // Below level 26 the class itself is absent, so the lookup fails before any method is named.
    std::string thrown = ThrownClass([] { JavaClass("android.os.VibrationEffect"); });
    EXPECT_EQ(thrown, c.effects ? "" : "java.lang.ClassNotFoundException");
    EXPECT_EQ(device.bridge->liveHandles(), 0u);
  }
}

TEST(AndroidBridge, SignaturesMustMatchAsWithJni) {
  fw::testing::TestContext ctx;
  fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
  JavaClass version("android.os.Build$VERSION");
  // The requested C++ type is part of the lookup. SDK_INT is an int, so asking for a 64-bit value
  // finds no such field, just as a misspelt name would.
  EXPECT_EQ(ThrownClass([&] { version.GetStatic<int64_t>("SDK_INT"); }), "java.lang.NoSuchFieldError");
  // SDK exists on Android, but as a String.
  EXPECT_EQ(ThrownClass([&] { version.GetStatic<int>("SDK"); }), "java.lang.NoSuchFieldError");
  JavaObject runtime = JavaClass("java.lang.Runtime").CallStatic<JavaObject>("getRuntime");
  // The return type counts too: maxMemory gives a long, so neither int nor a call without a result
  // type finds it. Ignoring the result still means asking for a void method.
  EXPECT_EQ(ThrownClass([&] { runtime.Call<int>("maxMemory"); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(ThrownClass([&] { runtime.Call("maxMemory"); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(ThrownClass([&] { runtime.Call<int64_t>("usedMemory"); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(ThrownClass([] { JavaClass("android.os.NoSuchThing"); }), "java.lang.ClassNotFoundException");
  // Runtime offers no public constructor; getRuntime is the way to its instance.
  EXPECT_EQ(ThrownClass([] { JavaObject("java.lang.Runtime"); }), "java.lang.NoSuchMethodError");
  try {
    JavaObject vibrator = CurrentActivity().Call<JavaObject>("getSystemService", "vibrator");
    vibrator.Call("vibrate", 20);  // an int: Android's vibrate takes a long
    ADD_FAILURE() << "vibrate(int) was found";
  } catch (const JavaException& e) {
    EXPECT_EQ(e.javaClass(), "java.lang.NoSuchMethodError");
    // The message lists the signature that does exist, which points the caller to the wrong
    // argument type.
    EXPECT_NE(e.message().find("vibrate(long) -> void"), std::string::npos) << e.message();
  }
}

TEST(AndroidBridge, NullResultsAndNullObjects) {
  json doc = fw::testing::FixturePhone();
  // A null in the profile stands for a Java method that returns null; read as a std::string, it
  // arrives as a value and not as an exception.
  doc["android"]["glRenderer"] = nullptr;
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, doc);
  JavaClass gles("android.opengl.GLES20");
  EXPECT_EQ(gles.CallStatic<std::string>("glGetString", gles.GetStatic<int>("GL_RENDERER")), "");
  // An unknown service is no error in itself. The result is a null object, and only the call made
  // on it throws.
  JavaObject service = CurrentActivity().Call<JavaObject>("getSystemService", "no-such-service");
  EXPECT_TRUE(service.isNull());
  EXPECT_EQ(ThrownClass([&] { service.Call("getMemoryInfo", nullptr); }), "java.lang.NullPointerException");
  JavaObject manager = CurrentActivity().Call<JavaObject>("getSystemService", "activity");
  // Null fits the parameter, so the method is found and the failure comes from the call itself. An
  // object of the wrong class gets that far as well, but ends in a cast error.
  EXPECT_EQ(ThrownClass([&] { manager.Call("getMemoryInfo", nullptr); }), "java.lang.NullPointerException");
  EXPECT_EQ(ThrownClass([&] { manager.Call("getMemoryInfo", manager); }), "java.lang.ClassCastException");
  // The null service holds no handle, and the temporary activities are already released.
  EXPECT_EQ(device.bridge->liveHandles(), 2u);  // gles and manager
}

TEST(AndroidBridge, HandlesAreCountedAndReleased) {
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
  fw::AndroidBridge& bridge = *device.bridge;
  {
    JavaClass runtimeClass("java.lang.Runtime");
    JavaObject runtime = runtimeClass.CallStatic<JavaObject>("getRuntime");
    // One handle for the class and one for the object.
    EXPECT_EQ(bridge.liveHandles(), 2u);
    JavaObject moved = std::move(runtime);
    // A moved-from wrapper is defined to be null; its handle went to the new owner, so the count
    // does not change.
    EXPECT_TRUE(runtime.isNull());
    EXPECT_EQ(bridge.liveHandles(), 2u);
    JavaObject again = runtimeClass.CallStatic<JavaObject>("getRuntime");  // a second reference to the same object
    // Handles count references, not Java objects, so fetching the same runtime twice costs two.
    EXPECT_EQ(bridge.liveHandles(), 3u);
    again = std::move(moved);  // drops again's own handle
    EXPECT_EQ(bridge.liveHandles(), 2u);
    again.Dispose();
    EXPECT_EQ(bridge.liveHandles(), 1u);
    // After Dispose the wrapper behaves like a null object.
    EXPECT_EQ(ThrownClass([&] { again.Call<int64_t>("maxMemory"); }), "java.lang.NullPointerException");
    auto held = bridge.LiveHandleDescriptions();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0], "class java.lang.Runtime");
  }
  EXPECT_EQ(bridge.liveHandles(), 0u);
}

TEST(AndroidBridge, HandleOutlivingTheEngineIsReportedAndStaysSafe) {
  // Declared outside the inner block so that it is still listening when the engine shuts down and
  // reports the handle.
  fw::LogCapture log;
  // An optional lets the handle be filled inside the block and released by hand after the engine
  // is gone.
  std::optional<JavaObject> leaked;
  {
    fw::testing::TestContext ctx;
    fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
    leaked = CurrentActivity();
  }
  EXPECT_TRUE(log.Contains("1 Java handles still held at shutdown: object android.app.Activity"));
  // The wrapper is not null, but its bridge no longer exists, so the error is that of a missing
  // Android and not a null pointer.
  EXPECT_EQ(ThrownClass([&] { leaked->Call<std::string>("getPackageName"); }), "java.lang.UnsupportedOperationException");
  // Releasing the handle now must work without the bridge that issued it.
  leaked.reset();
}

}  // namespace

namespace {

// The custom toast: a layout with an icon and a text built on the UI thread, then shown.
void ShowToastWithIcon(const std::string& message) {
  JavaObject activity = CurrentActivity();
  JavaClass toastClass("android.widget.Toast");
  // The lambda captures by reference, so it has to finish before this function returns. The tests
  // rely on the same order when they look for the toast right after the call.
  activity.Call("runOnUiThread", fw::JavaRunnable{[&] {
                  JavaObject layout("android.widget.LinearLayout", activity);
                  layout.Call("setOrientation", 0);
                  layout.Call("setPadding", 32, 24, 32, 24);
                  layout.Call("setLayoutParams", JavaObject("android.widget.LinearLayout$LayoutParams", -2, -2));
                  JavaObject icon("android.widget.ImageView", activity);
                  JavaObject packages = activity.Call<JavaObject>("getPackageManager");
                  icon.Call("setImageDrawable",
                            packages.Call<JavaObject>("getApplicationIcon", activity.Call<std::string>("getPackageName")));
                  icon.Call("setClipToOutline", true);
                  JavaObject text("android.widget.TextView", activity);
                  // The message goes in only here, yet the bridge is expected to report it as the
                  // toast's text, so it has to be read from the custom view.
                  text.Call("setText", message);
                  text.Call("setTextSize", 12.0f);
                  // Null is an acceptable typeface, unlike the null record passed to
                  // getMemoryInfo.
                  text.Call("setTypeface", nullptr, 1);
                  layout.Call("addView", icon);
                  layout.Call("addView", text);
                  JavaObject toast = toastClass.CallStatic<JavaObject>("makeText", activity, "",
                                                                       toastClass.GetStatic<int>("LENGTH_SHORT"));
                  toast.Call("setView", layout);
                  toast.Call("setGravity", 81, 0, 100);
                  toast.Call("show");
                }});
}

TEST(AndroidBridge, ToastsAreLoggedAndKept) {
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
  fw::AndroidBridge& bridge = *device.bridge;
  EXPECT_FALSE(bridge.lastToast());

  JavaClass toastClass("android.widget.Toast");
  // makeText only builds the toast; it is recorded by show.
  JavaObject plain = toastClass.CallStatic<JavaObject>("makeText", CurrentActivity(), "Saved!", toastClass.GetStatic<int>("LENGTH_LONG"));
  plain.Call("show");
  ASSERT_TRUE(bridge.lastToast());
  EXPECT_EQ(bridge.lastToast()->text, "Saved!");
  EXPECT_EQ(bridge.lastToast()->duration, 1);
  EXPECT_FALSE(bridge.lastToast()->customView);

  ShowToastWithIcon("New bike unlocked");
  EXPECT_EQ(bridge.lastToast()->text, "New bike unlocked");
  EXPECT_TRUE(bridge.lastToast()->customView);
  EXPECT_EQ(bridge.toasts().size(), 2u);
  EXPECT_TRUE(ctx.log().Contains("toast: New bike unlocked"));
  // These two are still in scope, so they are released by hand before the count is checked.
  plain.Dispose();
  toastClass.Dispose();
  EXPECT_EQ(bridge.liveHandles(), 0u) << testing::PrintToString(bridge.LiveHandleDescriptions());
}

TEST(AndroidBridge, FailuresOnTheUiThreadAreLoggedNotReturned) {
  json doc = fw::testing::FixturePhone();
  // The failure comes at the last step, when the layout, icon, text and toast all hold handles
  // that unwinding has to release.
  doc["android"]["fail"] = {{"android.widget.Toast.show", "android.view.WindowManager$BadTokenException"}};
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, doc);
  // An exception inside the runnable does not reach the code that posted it. It ends as a log
  // line, and no toast is recorded.
  EXPECT_NO_THROW(ShowToastWithIcon("never shown"));
  EXPECT_FALSE(device.bridge->lastToast());
  EXPECT_TRUE(ctx.log().Contains("uncaught android.view.WindowManager$BadTokenException on the UI thread"));
  EXPECT_EQ(device.bridge->liveHandles(), 0u);
}

// The offline overlay's button: open the system's Wi-Fi or mobile-data screen.
std::string OpenSettingsScreen(const std::string& action) {
  // Gives opened, or the Java class of the failure, so that the tests can compare one string.
  try {
    JavaObject intent("android.content.Intent", action);
    CurrentActivity().Call("startActivity", intent);
    return "opened";
  } catch (const JavaException& e) {
    return e.javaClass();
  }
}

TEST(AndroidBridge, SettingsScreensAreRecordedOrFailAsTheProfileSays) {
  {
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
    std::string wifi = JavaClass("android.provider.Settings").GetStatic<std::string>("ACTION_WIFI_SETTINGS");
    EXPECT_EQ(wifi, "android.settings.WIFI_SETTINGS");
    EXPECT_EQ(OpenSettingsScreen(wifi), "opened");
    EXPECT_EQ(OpenSettingsScreen("android.settings.DATA_ROAMING_SETTINGS"), "opened");
    // An action no screen answers to throws and is not recorded, so the list below holds just the
    // two that opened, in call order.
    EXPECT_EQ(OpenSettingsScreen("com.example.NOTHING"), "android.content.ActivityNotFoundException");
    EXPECT_EQ(device.bridge->startedIntents(),
              (std::vector<std::string>{"android.settings.WIFI_SETTINGS", "android.settings.DATA_ROAMING_SETTINGS"}));
    EXPECT_TRUE(ctx.log().Contains("would open the system screen android.settings.WIFI_SETTINGS"));
  }
  {
    json doc = fw::testing::FixturePhone();
    // Now even an action that opened before fails, and a failed start must not be recorded.
    doc["android"]["fail"] = {{"android.app.Activity.startActivity", "android.content.ActivityNotFoundException"}};
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, doc);
    EXPECT_EQ(OpenSettingsScreen("android.settings.WIFI_SETTINGS"), "android.content.ActivityNotFoundException");
    EXPECT_TRUE(device.bridge->startedIntents().empty());
    EXPECT_EQ(device.bridge->liveHandles(), 0u);
  }
}

TEST(AndroidBridge, VibrationsAreRecorded) {
  struct Case {
    bool hasVibrator;
    // Without a vibrator the calls still succeed but leave no record.
    size_t recorded;
  } cases[] = {{true, 2}, {false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hasVibrator);
    json doc = fw::testing::FixturePhone();
    doc["android"]["hasVibrator"] = c.hasVibrator;
    fw::testing::TestContext ctx;
    auto device = fw::testing::AddPhone(ctx, doc);
    {
      // The inner block ends the life of both wrappers before the handles are counted.
      JavaObject vibrator = CurrentActivity().Call<JavaObject>("getSystemService", "vibrator");
      EXPECT_EQ(vibrator.Call<bool>("hasVibrator"), c.hasVibrator);
      // Android's vibrate takes a long, so the explicit 64-bit type is needed for the method to be
      // found.
      vibrator.Call("vibrate", int64_t{20});
      JavaClass effects("android.os.VibrationEffect");
      vibrator.Call("vibrate", effects.CallStatic<JavaObject>("createOneShot", int64_t{40}, 255));
      // Amplitude 0 is rejected while the effect is being built, so no vibration comes of it and
      // the expected count stays at two.
      EXPECT_EQ(ThrownClass([&] { effects.CallStatic<JavaObject>("createOneShot", int64_t{40}, 0); }),
                "java.lang.IllegalArgumentException");
    }
    auto& v = device.bridge->vibrations();
    // Stops the test on a wrong count, before the entries are indexed.
    ASSERT_EQ(v.size(), c.recorded);
    if (c.recorded) {
      EXPECT_EQ(v[0].milliseconds, 20);
      // The plain call carries no amplitude and is recorded with -1.
      EXPECT_EQ(v[0].amplitude, -1);
      EXPECT_EQ(v[1].milliseconds, 40);
      EXPECT_EQ(v[1].amplitude, 255);
    }
    EXPECT_EQ(device.bridge->liveHandles(), 0u);
  }
}

}  // namespace
