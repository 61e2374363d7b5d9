// Registers the UI's authored tween kinds with TweenAnimation: "fill" (an Image's fill amount),
// "anchoredPosition" (a RectTransform) and "fade" (a Graphic's alpha), so scene files can
// animate panels, bars and needles by tween id like any transform.
#include "engine/core/game_object.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace fw::ui {
namespace {

template <class T>
std::optional<TweenProperty> Property(GameObject& target, int size, std::function<glm::vec4(T&)> get,
                                      std::function<void(T&, const glm::vec4&)> set) {
  T* component = target.GetComponent<T>();
  if (!component) return std::nullopt;
  Ref<T> ref(component);
  TweenProperty p;
  p.size = size;
  p.owner = Ref<Object>(component);
  p.get = [ref, get] { return get(*ref.Get()); };
  p.set = [ref, set](const glm::vec4& v) { set(*ref.Get(), v); };
  return p;
}

const bool kRegistered = [] {
  TweenAnimation::RegisterPropertyKind("fill", [](GameObject& go) {
    return Property<Image>(
        go, 1, [](Image& i) { return glm::vec4(i.fillAmount, 0, 0, 0); },
        [](Image& i, const glm::vec4& v) { i.SetFillAmount(v.x); });
  });
  TweenAnimation::RegisterPropertyKind("anchoredPosition", [](GameObject& go) {
    return Property<RectTransform>(
        go, 2, [](RectTransform& r) { return glm::vec4(r.anchoredPosition(), 0, 0); },
        [](RectTransform& r, const glm::vec4& v) { r.SetAnchoredPosition({v.x, v.y}); });
  });
  TweenAnimation::RegisterPropertyKind("fade", [](GameObject& go) {
    return Property<Graphic>(
        go, 1, [](Graphic& g) { return glm::vec4(g.color.a, 0, 0, 0); },
        [](Graphic& g, const glm::vec4& v) { g.SetAlpha(v.x); });
  });
  return true;
}();

}  // namespace
}  // namespace fw::ui
