// The Android classes the game calls, as the desktop stand-in answers them from the device
// profile. Signatures follow Android's; members added in later SDK levels carry their level.
#include <sys/utsname.h>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/device/bridge_core.h"
#include "engine/device/java_exception.h"
#include "engine/device/proc_text.h"
#include "engine/device/system_info.h"

namespace fw::detail {
namespace {

using T = JavaType;
using Instance = std::shared_ptr<JavaInstance>;
using Fn = std::function<JavaValue(BridgeCore&, JavaInstance*, JavaArgs&)>;

// These names serve both as keys of the class table and as className of the objects made here.
// RequireObject and CollectTexts compare className with them exactly, so a class must be
// registered and instantiated under the same constant.
constexpr const char* kActivity = "android.app.Activity";
constexpr const char* kActivityManager = "android.app.ActivityManager";
constexpr const char* kMemoryInfo = "android.app.ActivityManager$MemoryInfo";
constexpr const char* kWindow = "android.view.Window";
constexpr const char* kVibrator = "android.os.Vibrator";
constexpr const char* kVibrationEffect = "android.os.VibrationEffect";
constexpr const char* kRuntime = "java.lang.Runtime";
constexpr const char* kPackageManager = "android.content.pm.PackageManager";
constexpr const char* kDrawable = "android.graphics.drawable.Drawable";
constexpr const char* kToast = "android.widget.Toast";
constexpr const char* kIntent = "android.content.Intent";
constexpr const char* kTextView = "android.widget.TextView";

// The same numbers are published as GLES20 constants below, so glGetString recognises the value
// whether game code reads the constant or passes the number itself.
constexpr int kGlVendor = 0x1F00;
constexpr int kGlRenderer = 0x1F01;
constexpr int kGlVersion = 0x1F02;

// Adds to a multimap, so registering a name again adds an overload beside the first instead of
// replacing it. The level defaults to 1, which means present on every phone.
void Static(ClassDef& c, std::string name, std::vector<JavaType> params, JavaType returns, Fn fn, int minSdk = 1) {
  c.staticMethods.emplace(std::move(name), MethodDef{std::move(params), returns, minSdk, std::move(fn)});
}
// Overloads may carry different levels: vibrate(long) has level 1 and vibrate(Object) has 26,
// under one name.
void Method(ClassDef& c, std::string name, std::vector<JavaType> params, JavaType returns, Fn fn, int minSdk = 1) {
  c.methods.emplace(std::move(name), MethodDef{std::move(params), returns, minSdk, std::move(fn)});
}
// Without fn the definition holds an empty std::function. Invoking that would throw
// std::bad_function_call, so it has to be tested before it is called.
void Constructor(ClassDef& c, std::vector<JavaType> params, Fn fn = {}) {
  c.constructors.push_back(MethodDef{std::move(params), T::Void, 1, std::move(fn)});
}
// The getter runs when the field is read, not at registration, so it may depend on the profile.
// Fields sit in a plain map: a second emplace under the same name is ignored and the first stays.
void Field(ClassDef& c, std::string name, JavaType type, std::function<JavaValue(BridgeCore&)> get) {
  c.staticFields.emplace(std::move(name), FieldDef{type, std::move(get)});
}
// The declared type follows from the value passed, hence the explicit int32_t{...} at the callers.
// The lambda keeps its own copy of the value, so the answer is the same on phone and desktop.
void Constant(ClassDef& c, std::string name, JavaValue value) {
  JavaType type = JavaTypeOfValue(value);
  c.staticFields.emplace(std::move(name), FieldDef{type, [value](BridgeCore&) { return value; }});
}

// These three expect the argument to have the declared parameter's type already. A mismatch
// surfaces as std::bad_variant_access, not as a JavaException that game code could catch, and the
// index is not checked.
int32_t IntArg(JavaArgs& a, size_t i) { return std::get<int32_t>(a[i]); }
int64_t LongArg(JavaArgs& a, size_t i) { return std::get<int64_t>(a[i]); }
bool BoolArg(JavaArgs& a, size_t i) { return std::get<bool>(a[i]); }
// A null string, or any value that is not a string, becomes "", so callers cannot tell null from
// empty.
std::string StringArg(JavaArgs& a, size_t i) {
  auto* s = std::get_if<std::string>(&a[i]);
  return s ? *s : std::string();
}
// Yields nullptr for a null reference and equally for a value of another kind, such as a
// JavaRunnable.
Instance ObjectArg(JavaArgs& a, size_t i) {
  auto* o = std::get_if<Instance>(&a[i]);
  return o ? *o : nullptr;
}
Instance RequireObject(JavaArgs& a, size_t i, std::string_view expectedClass, std::string_view method) {
  Instance o = ObjectArg(a, i);
  if (!o)
    throw JavaException("java.lang.NullPointerException",
                        fmt::format("{}: argument {} is null", method, i + 1));
  if (!expectedClass.empty() && o->className != expectedClass)
    throw JavaException("java.lang.ClassCastException",
                        fmt::format("{} cannot be cast to {}", o->className, expectedClass));
  return o;
}
// Gives handlers one return type: a lambda that returns an object on one path and JavaValue() on
// another would not compile with a bare shared_ptr.
JavaValue Obj(Instance i) { return i; }
// Needs an object already owned by a shared_ptr, otherwise shared_from_this throws
// std::bad_weak_ptr. Create instances with make_shared, never on the stack.
JavaValue Self(JavaInstance* self) { return self->shared_from_this(); }

// A missing key and a value that is not a string both read as "". It uses find, so looking never
// adds an entry to the object's state.
std::string StateString(const JavaInstance& i, const char* key) {
  auto it = i.state.find(key);
  if (it == i.state.end()) return {};
  auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : std::string();
}

// The text a custom toast view shows: its text views' texts, in layout order.
void CollectTexts(const JavaInstance& view, std::string& out) {
  if (view.className == kTextView) {
    // Each setter keeps only its last arguments, so an earlier setText is forgotten. Empty texts
    // are skipped before the separator is added: "Saved", "" and "3 coins" give "Saved 3 coins"
    // with a single space.
    if (auto it = view.recorded.find("setText"); it != view.recorded.end() && !it->second.empty())
      if (auto* s = std::get_if<std::string>(&it->second[0]); s && !s->empty()) out += (out.empty() ? "" : " ") + *s;
  }
  // Children are followed whatever the view's class, so texts inside nested layouts are found too,
  // depth first.
  for (auto& child : view.children)
    if (child) CollectTexts(*child, out);
}

// Meaningful only with a device profile. Handlers of classes marked desktop must test android()
// before they call it.
const AndroidDeviceProfile& Phone(BridgeCore& core) { return core.profile().android; }

// What a desktop answers where a phone would name its board: the machine's architecture and
// its mainboard (DMI), so that a chipset test reads real text and matches nothing.
std::string DesktopHardware() {
  struct utsname u {};
  // uname returns 0 on success. The machine field is then a text such as "x86_64", and an empty
  // one falls through to the fixed answer.
  if (uname(&u) == 0 && u.machine[0]) return u.machine;
  return "desktop";
}

std::string DesktopBoard() {
  // The file is absent on machines without DMI, such as many ARM boards, and then the fixed answer
  // is used.
  if (auto text = proc::ReadWholeFile("/sys/devices/virtual/dmi/id/board_name")) {
    // The kernel ends the text with a newline, which would break comparisons. "BOARD1 \n" becomes
    // "BOARD1", and a text of only blanks becomes empty and is treated like a missing file.
    std::string board = *text;
    while (!board.empty() && (board.back() == '\n' || board.back() == ' ')) board.pop_back();
    if (!board.empty()) return board;
  }
  return "desktop";
}

void AddBuild(BridgeCore& core) {
  // Indexing the table creates the class. References into a std::map stay valid while further
  // classes are inserted, so this one may be held across the next registration.
  ClassDef& version = core.classes["android.os.Build$VERSION"];
  version.desktop = true;
  Field(version, "SDK_INT", T::Int, [](BridgeCore& c) { return JavaValue(int32_t{c.sdk()}); });
  // Both branches are strings, so the declared type T::String holds with and without a profile.
  Field(version, "RELEASE", T::String,
        [](BridgeCore& c) { return c.android() ? JavaValue(Phone(c).release) : JavaValue(std::string("desktop")); });

  ClassDef& build = core.classes["android.os.Build"];
  build.desktop = true;
  // The desktop value is queried again on every read, since nothing here caches it. The same goes
  // for BOARD, which reads its file each time.
  Field(build, "HARDWARE", T::String,
        [](BridgeCore& c) { return JavaValue(c.android() ? Phone(c).hardware : DesktopHardware()); });
  Field(build, "BOARD", T::String, [](BridgeCore& c) { return JavaValue(c.android() ? Phone(c).board : DesktopBoard()); });
  Field(build, "MODEL", T::String, [](BridgeCore& c) { return JavaValue(c.android() ? Phone(c).model : std::string("desktop")); });
  Field(build, "MANUFACTURER", T::String,
        [](BridgeCore& c) { return JavaValue(c.android() ? Phone(c).manufacturer : std::string("desktop")); });
}

void AddRuntime(BridgeCore& core) {
  // Not marked desktop, so memory and processor queries through this class throw where no profile
  // is loaded.
  ClassDef& runtime = core.classes[kRuntime];
  Static(runtime, "getRuntime", {}, T::Object, [](BridgeCore& c, JavaInstance*, JavaArgs&) { return Obj(c.Singleton(kRuntime)); });
  // Asks the device state at the time of the call, so the three memory methods follow a heap that
  // changes while the game runs.
  auto heap = [](BridgeCore& c) { return c.info->deviceState().heap; };
  Method(runtime, "maxMemory", {}, T::Long, [heap](BridgeCore& c, JavaInstance*, JavaArgs&) { return JavaValue(heap(c).maxBytes); });
  Method(runtime, "totalMemory", {}, T::Long, [heap](BridgeCore& c, JavaInstance*, JavaArgs&) { return JavaValue(heap(c).totalBytes); });
  Method(runtime, "freeMemory", {}, T::Long, [heap](BridgeCore& c, JavaInstance*, JavaArgs&) { return JavaValue(heap(c).freeBytes); });
  Method(runtime, "availableProcessors", {}, T::Int, [](BridgeCore& c, JavaInstance*, JavaArgs&) {
    return JavaValue(int32_t{c.info->processorCount()});
  });
  // Accepted without effect: the heap figures come from the device state and a collection does not
  // alter them.
  Method(runtime, "gc", {}, T::Void, [](BridgeCore&, JavaInstance*, JavaArgs&) { return JavaValue(); });
}

void AddActivity(BridgeCore& core) {
  ClassDef& player = core.classes[AndroidBridge::kPlayerClass];
  // The player class only leads to the activity. Methods are registered on the activity's own
  // class, because the object returned carries that class name.
  Field(player, "currentActivity", T::Object, [](BridgeCore& c) { return Obj(c.Singleton(kActivity)); });

  ClassDef& activity = core.classes[kActivity];
  Method(activity, "getSystemService", {T::String}, T::Object, [](BridgeCore& c, JavaInstance*, JavaArgs& a) {
    std::string service = StringArg(a, 0);
    if (service == "activity") return Obj(c.Singleton(kActivityManager));
    if (service == "vibrator") return Obj(c.Singleton(kVibrator));
    return JavaValue();  // Android answers null for a service it does not have
  });
  Method(activity, "getWindow", {}, T::Object, [](BridgeCore& c, JavaInstance*, JavaArgs&) { return Obj(c.Singleton(kWindow)); });
  // The activity doubles as its application context, so code that goes through the context reaches
  // the same services and package name.
  Method(activity, "getApplicationContext", {}, T::Object, [](BridgeCore&, JavaInstance* self, JavaArgs&) { return Self(self); });
  Method(activity, "getPackageName", {}, T::String, [](BridgeCore& c, JavaInstance*, JavaArgs&) { return JavaValue(c.info->packageId()); });
  Method(activity, "getPackageManager", {}, T::Object, [](BridgeCore& c, JavaInstance*, JavaArgs&) {
    return Obj(c.Singleton(kPackageManager));
  });
  // There is no separate UI thread here: the runnable runs at once. As on a phone, its
  // exceptions do not come back to the caller.
  Method(activity, "runOnUiThread", {T::Object}, T::Void, [](BridgeCore&, JavaInstance*, JavaArgs& a) {
    // A runnable is its own kind of value, not a JavaInstance, so ObjectArg would not find it. A
    // null argument also ends in the ClassCastException.
    auto* runnable = std::get_if<JavaRunnable>(&a[0]);
    if (!runnable) throw JavaException("java.lang.ClassCastException", "runOnUiThread needs a java.lang.Runnable");
    try {
      // The work is finished when the call returns. Only a JavaException is swallowed; any other
      // C++ exception still reaches the caller.
      if (runnable->run) runnable->run();
    } catch (const JavaException& e) {
      Log::Warning("[AndroidBridge] uncaught {} on the UI thread: {}", e.javaClass(), e.message());
    }
    return JavaValue();
  });
  Method(activity, "startActivity", {T::Object}, T::Void, [](BridgeCore& c, JavaInstance*, JavaArgs& a) {
    Instance intent = RequireObject(a, 0, kIntent, "startActivity");
    std::string action = StateString(*intent, "action");
    // Any action with this prefix counts as a known screen. An intent without an action fails the
    // test too, and is reported as act=null; the doubled braces in the format print as single
    // ones.
    if (!action.starts_with("android.settings."))
      throw JavaException("android.content.ActivityNotFoundException",
                          fmt::format("No Activity found to handle Intent {{ act={} }}", action.empty() ? "null" : action));
    // Recorded after the checks, so startedIntents() lists only launches that did not throw.
    c.intents.push_back(action);
    Log::Debug("[AndroidBridge] would open the system screen {}", action);
    return JavaValue();
  });

  ClassDef& packages = core.classes[kPackageManager];
  Method(packages, "getApplicationIcon", {T::String}, T::Object, [](BridgeCore& c, JavaInstance*, JavaArgs& a) {
    std::string package = StringArg(a, 0);
    // Only the game's own package is installed here. Every other name, including null read as "",
    // is not found.
    if (package != c.info->packageId())
      throw JavaException("android.content.pm.PackageManager$NameNotFoundException", package);
    auto icon = std::make_shared<JavaInstance>(kDrawable);
    icon->state["package"] = package;
    return Obj(icon);
  });
  // Indexing alone registers the class without members, so that the class of the icon returned
  // above is in the table.
  core.classes[kDrawable];

  ClassDef& window = core.classes[kWindow];
  Method(
      window, "setSustainedPerformanceMode", {T::Boolean}, T::Void,
      [](BridgeCore& c, JavaInstance*, JavaArgs& a) {
        // Overwrites the previous request. The level 24 at the end of this registration applies to
        // this method only, not to the whole window class.
        c.sustainedPerformance = BoolArg(a, 0);
        Log::Debug("[AndroidBridge] sustained performance mode {} (a phone would now hold its clocks steady)",
                   c.sustainedPerformance ? "on" : "off");
        return JavaValue();
      },
      24);
}

void AddMemory(BridgeCore& core) {
  ClassDef& manager = core.classes[kActivityManager];
  Method(manager, "getMemoryInfo", {T::Object}, T::Void, [](BridgeCore& c, JavaInstance*, JavaArgs& a) {
    Instance record = RequireObject(a, 0, kMemoryInfo, "getMemoryInfo");
    // Taken once, so that the four fields describe the same moment. The result goes into the
    // caller's object, as Java's out parameter does, and calling again overwrites it.
    AndroidMemoryInfo m = c.info->deviceState().MemoryInfo();
    record->fields["totalMem"] = m.totalMem;
    record->fields["availMem"] = m.availMem;
    record->fields["threshold"] = m.threshold;
    record->fields["lowMemory"] = m.lowMemory;
    return JavaValue();
  });

  ClassDef& info = core.classes[kMemoryInfo];
  Constructor(info, {});
  // Values of a record that getMemoryInfo has not filled yet. The int64_t matters: a plain 0 would
  // make the field an int, while getMemoryInfo stores longs.
  info.fieldDefaults = {{"totalMem", int64_t{0}}, {"availMem", int64_t{0}}, {"threshold", int64_t{0}}, {"lowMemory", false}};
}

void AddGles(BridgeCore& core) {
  ClassDef& gles = core.classes["android.opengl.GLES20"];
  gles.desktop = true;
  Constant(gles, "GL_VENDOR", int32_t{kGlVendor});
  Constant(gles, "GL_RENDERER", int32_t{kGlRenderer});
  Constant(gles, "GL_VERSION", int32_t{kGlVersion});
  // A profile's null renderer is a phone asked from a thread without a GL context; so is a
  // desktop whose renderer has not reported a GL device (headless: no context at all).
  Static(gles, "glGetString", {T::Int}, T::String, [](BridgeCore& c, JavaInstance*, JavaArgs& a) {
    int name = IntArg(a, 0);
    if (!c.android()) {
      const auto& gl = c.info->reportedGraphicsDevice();
      // All names answer null until a real device has reported; the name "null" counts as no
      // device.
      if (!gl || gl->name.empty() || gl->name == "null") return JavaValue();
      // The desktop knows only renderer and vendor. GL_VERSION gets null, like an unknown name.
      if (name == kGlRenderer) return JavaValue(gl->name);
      if (name == kGlVendor) return JavaValue(c.info->graphicsDeviceVendor());
      return JavaValue();
    }
    const AndroidDeviceProfile& phone = Phone(c);
    switch (name) {
      // An unset profile string becomes a Java null rather than "", so game code must handle null
      // here.
      case kGlRenderer: return phone.glRenderer ? JavaValue(*phone.glRenderer) : JavaValue();
      case kGlVendor: return JavaValue(c.info->graphicsDeviceVendor());
      case kGlVersion: return phone.glVersion ? JavaValue(*phone.glVersion) : JavaValue();
      default: return JavaValue();
    }
  });
}

void AddToast(BridgeCore& core) {
  ClassDef& toast = core.classes[kToast];
  Constant(toast, "LENGTH_SHORT", int32_t{0});
  Constant(toast, "LENGTH_LONG", int32_t{1});
  // Sets the duration so that it is defined even without setDuration. The text stays absent and
  // show reads it as "". The context argument is ignored.
  Constructor(toast, {T::Object}, [](BridgeCore&, JavaInstance* self, JavaArgs&) {
    self->state["duration"] = int32_t{0};
    return JavaValue();
  });
  Static(toast, "makeText", {T::Object, T::String, T::Int}, T::Object, [](BridgeCore&, JavaInstance*, JavaArgs& a) {
    auto t = std::make_shared<JavaInstance>(kToast);
    // Argument 0 is the context and is not used, so text and duration are taken from 1 and 2.
    t->state["text"] = StringArg(a, 1);
    t->state["duration"] = IntArg(a, 2);
    return Obj(t);
  });
  Method(toast, "setText", {T::String}, T::Void, [](BridgeCore&, JavaInstance* self, JavaArgs& a) {
    self->state["text"] = StringArg(a, 0);
    return JavaValue();
  });
  Method(toast, "setDuration", {T::Int}, T::Void, [](BridgeCore&, JavaInstance* self, JavaArgs& a) {
    self->state["duration"] = IntArg(a, 0);
    return JavaValue();
  });
  Method(toast, "setView", {T::Object}, T::Void, [](BridgeCore&, JavaInstance* self, JavaArgs& a) {
    // Null is allowed and stored: it takes a custom view away again, since show ignores an empty
    // reference.
    self->state["view"] = ObjectArg(a, 0);
    return JavaValue();
  });
  Method(toast, "setGravity", {T::Int, T::Int, T::Int}, T::Void, [](BridgeCore&, JavaInstance*, JavaArgs&) { return JavaValue(); });
  // Does not touch the recorded toasts, so one that was shown stays in toasts() after a cancel.
  Method(toast, "cancel", {}, T::Void, [](BridgeCore&, JavaInstance*, JavaArgs&) { return JavaValue(); });
  Method(toast, "show", {}, T::Void, [](BridgeCore& c, JavaInstance* self, JavaArgs&) {
    ToastRecord r;
    r.text = StateString(*self, "text");
    // Every writer of "duration" stores an int32_t, which this get relies on.
    if (auto it = self->state.find("duration"); it != self->state.end()) r.duration = std::get<int32_t>(it->second);
    if (auto it = self->state.find("view"); it != self->state.end())
      if (auto* view = std::get_if<Instance>(&it->second); view && *view) {
        r.customView = true;
        std::string viewText;
        CollectTexts(**view, viewText);
        // The view's texts win over setText only if there are some. With setText("Hi") and a view
        // holding just an image, the record keeps "Hi" but is still marked as a custom view.
        if (!viewText.empty()) r.text = viewText;
      }
    Log::Debug("[AndroidBridge] toast: {}", r.text);
    // Comes after the log line because the move empties r.text. Showing the same toast twice adds
    // two records.
    c.toasts.push_back(std::move(r));
    return JavaValue();
  });

  // The views a custom toast is built of: setters are remembered, addView keeps the children.
  auto view = [&](const char* name, std::vector<JavaType> ctor) -> ClassDef& {
    ClassDef& def = core.classes[name];
    // Lets these classes accept setters that are not registered one by one. CollectTexts depends
    // on it, as it reads the recorded setText.
    def.recordsSetters = true;
    Constructor(def, std::move(ctor));
    return def;
  };
  ClassDef& layout = view("android.widget.LinearLayout", {T::Object});
  Method(layout, "addView", {T::Object}, T::Void, [](BridgeCore&, JavaInstance* self, JavaArgs& a) {
    // Accepts a view of any class, but null throws. The order of the calls is the order in which a
    // toast's texts are joined.
    self->children.push_back(RequireObject(a, 0, "", "addView"));
    return JavaValue();
  });
  ClassDef& params = view("android.widget.LinearLayout$LayoutParams", {T::Int, T::Int});
  Method(params, "setMargins", {T::Int, T::Int, T::Int, T::Int}, T::Void, [](BridgeCore&, JavaInstance* self, JavaArgs& a) {
    self->recorded["setMargins"] = a;
    return JavaValue();
  });
  view("android.widget.ImageView", {T::Object});
  view(kTextView, {T::Object});
  view("android.graphics.drawable.GradientDrawable", {});
}

void AddIntents(BridgeCore& core) {
  ClassDef& intent = core.classes[kIntent];
  Constant(intent, "FLAG_ACTIVITY_NEW_TASK", int32_t{0x10000000});
  // An intent made this way has no action at all, so getAction answers null until setAction is
  // called.
  Constructor(intent, {});
  Constructor(intent, {T::String}, [](BridgeCore&, JavaInstance* self, JavaArgs& a) {
    self->state["action"] = StringArg(a, 0);
    return JavaValue();
  });
  Method(intent, "setAction", {T::String}, T::Object, [](BridgeCore&, JavaInstance* self, JavaArgs& a) {
    self->state["action"] = StringArg(a, 0);
    // Returns the same object, not a copy, so chained calls keep working on one intent.
    return Self(self);
  });
  Method(intent, "getAction", {}, T::String, [](BridgeCore&, JavaInstance* self, JavaArgs&) {
    auto it = self->state.find("action");
    return it == self->state.end() ? JavaValue() : it->second;
  });
  // Flags are dropped, as nothing here reads them, but the intent must come back for chaining. One
  // handler serves both methods.
  auto flags = [](BridgeCore&, JavaInstance* self, JavaArgs&) { return Self(self); };
  Method(intent, "addFlags", {T::Int}, T::Object, flags);
  Method(intent, "setFlags", {T::Int}, T::Object, flags);

  ClassDef& settings = core.classes["android.provider.Settings"];
  for (const char* action : {"SETTINGS", "WIFI_SETTINGS", "DATA_ROAMING_SETTINGS", "WIRELESS_SETTINGS",
                             "AIRPLANE_MODE_SETTINGS"})
    Constant(settings, std::string("ACTION_") + action, std::string("android.settings.") + action);
}

void AddVibrator(BridgeCore& core) {
  auto vibrate = [](BridgeCore& c, int64_t ms, int amplitude) {
    // Without a vibrator the request is logged but not recorded, and no exception is thrown, so
    // vibrations() stays empty on such a profile.
    if (!Phone(c).hasVibrator) {
      Log::Debug("[AndroidBridge] no vibrator: {} ms vibration ignored", ms);
      return;
    }
    c.vibrations.push_back({ms, amplitude});
    Log::Debug("[AndroidBridge] vibrate {} ms (amplitude {})", ms, amplitude);
  };
  ClassDef& vibrator = core.classes[kVibrator];
  Method(vibrator, "hasVibrator", {}, T::Boolean, [](BridgeCore& c, JavaInstance*, JavaArgs&) { return JavaValue(Phone(c).hasVibrator); });
  Method(vibrator, "cancel", {}, T::Void, [](BridgeCore&, JavaInstance*, JavaArgs&) { return JavaValue(); });
  Method(vibrator, "vibrate", {T::Long}, T::Void, [vibrate](BridgeCore& c, JavaInstance*, JavaArgs& a) {
    // The old call has no strength, so it records -1, the same value as DEFAULT_AMPLITUDE.
    vibrate(c, LongArg(a, 0), -1);
    return JavaValue();
  });
  Method(
      vibrator, "vibrate", {T::Object}, T::Void,
      [vibrate](BridgeCore& c, JavaInstance*, JavaArgs& a) {
        Instance effect = RequireObject(a, 0, kVibrationEffect, "vibrate");
        // Both entries exist with these exact types because createOneShot is the only source of
        // effects and the class was checked above. Another factory method would have to fill both
        // as well.
        vibrate(c, std::get<int64_t>(effect->state["ms"]), std::get<int32_t>(effect->state["amplitude"]));
        return JavaValue();
      },
      26);

  ClassDef& effect = core.classes[kVibrationEffect];
  // The whole class is missing below level 26, matching the vibrate overload that takes it. Older
  // phones are left with vibrate(long).
  effect.minSdk = 26;
  Constant(effect, "DEFAULT_AMPLITUDE", int32_t{-1});
  Static(effect, "createOneShot", {T::Long, T::Int}, T::Object, [](BridgeCore&, JavaInstance*, JavaArgs& a) {
    int64_t ms = LongArg(a, 0);
    int32_t amplitude = IntArg(a, 1);
    // Checked before the amplitude, so a call with both values wrong reports the timing.
    if (ms <= 0) throw JavaException("java.lang.IllegalArgumentException", fmt::format("timing must be > 0, got {}", ms));
    // The default -1 is let through first. Of the rest, 1 and 255 pass, while 0, -2 and 256 throw.
    if (amplitude != -1 && (amplitude < 1 || amplitude > 255))
      throw JavaException("java.lang.IllegalArgumentException",
                          fmt::format("amplitude must either be DEFAULT_AMPLITUDE, or between 1 and 255 inclusive "
                                      "(amplitude={})", amplitude));
    auto e = std::make_shared<JavaInstance>(kVibrationEffect);
    e->state["ms"] = ms;
    e->state["amplitude"] = amplitude;
    return Obj(e);
  });
}

}  // namespace

// The order of these calls is free, since handlers look up other classes only when they run. Run
// it once per core: a second run would add every method and constructor again, while static fields
// would keep their first definition.
void RegisterAndroidClasses(BridgeCore& core) {
  AddBuild(core);
  AddRuntime(core);
  AddActivity(core);
  AddMemory(core);
  AddGles(core);
  AddToast(core);
  AddIntents(core);
  AddVibrator(core);
}

}  // namespace fw::detail
