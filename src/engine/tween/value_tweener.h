#pragma once
#include <functional>

#include <glm/glm.hpp>

#include "engine/tween/tweener.h"

namespace fw {

/// The value types a ValueTweener interpolates (linearly, per component).
template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> ||
                     std::is_same_v<T, glm::vec4>;

/// Tweens a value read and written through a getter and a setter. The manager checks the
/// tween's target before every call, so the getter and setter may dereference a Ref to it.
template <TweenValue T>
class ValueTweener final : public Tweener {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;

  ValueTweener(uint64_t handle, Getter get, Setter set, T end, float duration)
      : Tweener(handle, duration), m_get(std::move(get)), m_set(std::move(set)), m_given(end) {}

 private:
  void Startup(bool from, bool relative) override {
    T current = m_get ? m_get() : T{};
    T given = relative ? current + m_given : m_given;
    m_start = from ? given : current;
    m_end = from ? current : given;
  }
  void Apply(float e) override {
    if (m_set) m_set(m_start + (m_end - m_start) * e);
  }

  Getter m_get;
  Setter m_set;
  T m_given;
  T m_start{};
  T m_end{};
};

extern template class ValueTweener<float>;
extern template class ValueTweener<glm::vec2>;
extern template class ValueTweener<glm::vec3>;
extern template class ValueTweener<glm::vec4>;

}  // namespace fw
