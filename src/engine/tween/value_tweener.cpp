/*
 * Holds the instantiations that the header's extern template declarations refer to.
 */
#include "engine/tween/value_tweener.h"

namespace fw {

template class ValueTweener<float>;
template class ValueTweener<glm::vec2>;
template class ValueTweener<glm::vec3>;
template class ValueTweener<glm::vec4>;

}  // namespace fw
