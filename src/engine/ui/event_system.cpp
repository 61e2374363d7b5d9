/*
 * Turns each frame's touches into pointer events on UI components, and keys and pads into a focus
 * that moves between buttons. Process raycasts every touch it accepts, keeps a Pointer record per
 * finger from press to release, and sends events to handler components through FindHandler and
 * Execute. It ends by calling Navigate, which picks the next focus from the buttons Candidates
 * returns or presses the focused one. The hits stored in m_over and m_mouseOver answer
 * IsPointerOverUI and PointerTarget until the next Process call rebuilds them.
 */
#include "engine/ui/event_system.h"

#include <SDL2/SDL_gamecontroller.h>
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_handlers.h"
#include "engine/ui/ui_system.h"

namespace fw::ui {
namespace {

// Only a live, active and enabled component counts, so an object whose sole handler is disabled is
// skipped and the search in FindHandler goes on to its parent.
template <class I>
bool Handles(const GameObject* go) {
  for (const auto& c : go->components())
    if (!c->isDestroyRequested() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
  return false;
}

// The first object from go upwards with a live handler of I.
template <class I>
GameObject* FindHandler(GameObject* go) {
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
    if (Handles<I>(t->gameObject())) return t->gameObject();
  return nullptr;
}

// Runs call on every component of go that implements I, in component order. Each one is checked
// again just before its turn, because an earlier handler may have destroyed or disabled it.
template <class I, class F>
void Execute(GameObject* go, F&& call) {
  if (!go || go->isDestroyRequested()) return;
  // Collected first: a handler may add components or switch its object off.
  std::vector<Ref<Component>> targets;
  for (const auto& c : go->components())
    if (dynamic_cast<I*>(c.get())) targets.push_back(Ref<Component>(c.get()));
  for (auto& r : targets) {
    Component* c = r.Get();
    if (!c || c->isDestroyRequested() || !c->isActiveAndEnabled()) continue;
    call(*dynamic_cast<I*>(c));
  }
}

}  // namespace

EventSystem* EventSystem::current() {
  Engine* e = Engine::Current();
  UiSystem* ui = e ? e->GetSystem<UiSystem>() : nullptr;
  return ui ? &ui->eventSystem() : nullptr;
}

// The result points into m_pointers and is good only until that vector changes, which is why
// Process looks the finger up again after running handlers.
EventSystem::Pointer* EventSystem::Find(int fingerId) {
  for (auto& p : m_pointers)
    if (p.data.pointerId == fingerId) return &p;
  return nullptr;
}

const EventSystem::Pointer* EventSystem::Find(int fingerId) const {
  for (auto& p : m_pointers)
    if (p.data.pointerId == fingerId) return &p;
  return nullptr;
}

// Ids count up from 1 and are not reused after a removal.
int EventSystem::AddPressTaker(std::function<bool()> takesPress) {
  m_pressTakers.emplace_back(++m_lastPressTaker, std::move(takesPress));
  return m_lastPressTaker;
}

void EventSystem::RemovePressTaker(int id) {
  std::erase_if(m_pressTakers, [id](const auto& t) { return t.first == id; });
}

void EventSystem::Process(const Input& input, double realtime) {
  m_over.clear();
  // A press that lands on a layer over the UI (the log console) belongs to that layer.
  bool pressTakenAbove = std::any_of(m_pressTakers.begin(), m_pressTakers.end(), [](const auto& t) { return t.second(); });
  for (const Touch& touch : input.touches()) {
    // The finger gets no Pointer record, so its later moves and its release are dropped as well,
    // even if the layer stops taking presses meanwhile.
    if (pressTakenAbove && touch.phase == TouchPhase::Began) continue;
    GameObject* hit = m_ui.Raycast(touch.position);
    m_over.push_back({touch.fingerId, Ref<GameObject>(hit)});

    if (touch.phase == TouchPhase::Began) {
      // A finger id that begins again while still recorded starts afresh; the old record goes
      // without an up or end-drag event.
      m_pointers.erase(std::remove_if(m_pointers.begin(), m_pointers.end(),
                                      [&](const Pointer& p) { return p.data.pointerId == touch.fingerId; }),
                       m_pointers.end());
      Pointer p;
      PointerEventData& d = p.data;
      d.pointerId = touch.fingerId;
      d.position = d.pressPosition = touch.position;
      d.pressTime = realtime;
      d.pointerCurrentRaycast = Ref<GameObject>(hit);
      GameObject* press = FindHandler<IPointerDownHandler>(hit);
      GameObject* drag = FindHandler<IDragHandler>(hit);
      // An object that handles only clicks can still be the press target, but a down handler
      // anywhere up the chain is preferred.
      if (!press) press = FindHandler<IPointerClickHandler>(hit);
      d.pointerPress = Ref<GameObject>(press);
      d.pointerDrag = Ref<GameObject>(drag);
      p.eligibleForClick = press != nullptr;
      m_pointers.push_back(std::move(p));
      // Calls made after the pointer is stored, so handlers may look it up.
      Pointer* stored = &m_pointers.back();
      Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(stored->data); });
      if ((stored = Find(touch.fingerId)) && drag)
        Execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) {
          h.OnInitializePotentialDrag(stored->data);
        });
      continue;
    }

    Pointer* p = Find(touch.fingerId);
    if (!p) continue;
    PointerEventData& d = p->data;
    d.position = touch.position;
    d.delta = touch.deltaPosition;
    d.pointerCurrentRaycast = Ref<GameObject>(hit);

    // A release that also moved passes through here first, so its last movement reaches the drag
    // handlers before the up event.
    if (touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary ||
        ((touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) && d.delta != glm::vec2(0.0f))) {
      GameObject* drag = d.pointerDrag.Get();
      if (drag && !d.dragging) {
        // The distance is measured in a straight line from the press point, not summed over
        // frames: with a threshold of 10, a finger 6 right and 8 up of it is exactly 10 away and
        // starts the drag.
        bool past = !d.useDragThreshold || glm::length(d.position - d.pressPosition) >= pixelDragThreshold;
        if (past && touch.phase != TouchPhase::Stationary) {
          d.dragging = true;
          Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
          // A drag ends any chance of a click; a press taken by another object hears its up now.
          if ((p = Find(touch.fingerId))) {
            p->eligibleForClick = false;
            if (p->data.pointerPress.Get() != drag) {
              GameObject* press = p->data.pointerPress.Get();
              // Cleared before the call so that the release below finds no press target and the
              // object does not hear a second up.
              p->data.pointerPress.Reset();
              Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p->data); });
            }
          }
        }
      }
      // Also runs in the frame the drag began, so OnBeginDrag is followed at once by the first
      // OnDrag with that frame's movement.
      if ((p = Find(touch.fingerId)) && p->data.dragging && p->data.delta != glm::vec2(0.0f))
        Execute<IDragHandler>(p->data.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(p->data); });
    }

    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
      if (!(p = Find(touch.fingerId))) continue;
      // The record is copied and removed before the handlers run, so they work on data that no
      // change to m_pointers can invalidate.
      Pointer done = *p;
      m_pointers.erase(m_pointers.begin() + (p - m_pointers.data()));
      PointerEventData& e = done.data;
      GameObject* press = e.pointerPress.Get();
      Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      // A cancelled touch gets its up but no click. The object under the finger is resolved to its
      // click handler first, so releasing on a child of the pressed button still counts.
      if (touch.phase == TouchPhase::Ended && done.eligibleForClick && press &&
          FindHandler<IPointerClickHandler>(hit) == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
      if (e.dragging) {
        // Cleared first, so OnEndDrag already sees dragging as false.
        e.dragging = false;
        Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
      }
    }
  }
  // Pointers whose touch is gone without an end (should not happen; keeps state clean).
  m_pointers.erase(std::remove_if(m_pointers.begin(), m_pointers.end(),
                                  [&](const Pointer& p) { return !input.FindTouch(p.data.pointerId); }),
                   m_pointers.end());
  m_mouseOver = input.touchCount() == 0 && m_ui.Raycast(input.mousePosition()) != nullptr;
  Navigate(input);
}

std::vector<EventSystem::Candidate> EventSystem::Candidates() const {
  std::vector<Candidate> out;
  for (const UiElement& e : m_ui.elements()) {
    GameObject* go = e.object;
    if (!go || go->isDestroyRequested() || !go->activeInHierarchy()) continue;
    Button* button = go->GetComponent<Button>();
    if (!button || !button->isActiveAndEnabled() || !button->navigable || !button->IsInteractable()) continue;
    glm::vec2 center = e.frame.ToScreen(e.frame.rect.center());
    // A label or icon inside the button resolves to the button itself, while a panel covering its
    // centre resolves to something else and rules it out.
    if (FindHandler<IPointerClickHandler>(m_ui.Raycast(center)) != go) continue;
    out.push_back({go, center});
  }
  return out;
}

void EventSystem::Navigate(const Input& input) {
  m_submitted = false;
  // Done before the navigationEnabled check and for every new touch, including one that a press
  // taker claimed.
  for (const Touch& t : input.touches())
    if (t.phase == TouchPhase::Began) m_focus.Reset();
  if (!navigationEnabled) {
    m_focus.Reset();
    return;
  }
  // Directions 0-3: left, right, up, down (screen y grows upwards).
  static const glm::vec2 kDirections[4] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
  int direction = -1;
  // When several directions arrive in one frame the last check wins: down beats left, and a pad's
  // d-pad beats the keys.
  if (input.GetKeyDown(SDL_SCANCODE_LEFT)) direction = 0;
  if (input.GetKeyDown(SDL_SCANCODE_RIGHT)) direction = 1;
  if (input.GetKeyDown(SDL_SCANCODE_UP)) direction = 2;
  if (input.GetKeyDown(SDL_SCANCODE_DOWN)) direction = 3;
  bool submit = input.GetKeyDown(SDL_SCANCODE_RETURN) || input.GetKeyDown(SDL_SCANCODE_KP_ENTER);
  int stick = -1;
  for (const GameController& pad : input.controllers()) {
    if (pad.GetButtonDown(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) direction = 0;
    if (pad.GetButtonDown(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) direction = 1;
    if (pad.GetButtonDown(SDL_CONTROLLER_BUTTON_DPAD_UP)) direction = 2;
    if (pad.GetButtonDown(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) direction = 3;
    if (pad.GetButtonDown(SDL_CONTROLLER_BUTTON_A)) submit = true;
    // The stick moves the focus once per push past half way, not every frame it is held.
    float x = pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTX), y = -pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTY);
    // The stronger axis decides, and a tie goes to the vertical one: x 0.6 with y 0.6 gives up
    // (2).
    if (std::max(std::abs(x), std::abs(y)) > 0.5f) stick = std::abs(x) > std::abs(y) ? (x < 0 ? 0 : 1) : (y > 0 ? 2 : 3);
  }
  // Swinging the stick from one direction straight to another counts as a new push; returning to
  // the centre stores -1, which lets the same direction fire again.
  if (stick >= 0 && stick != m_stickDirection) direction = stick;
  m_stickDirection = stick;
  if (direction < 0 && !submit) return;

  // Costs a raycast per eligible button, so it is reached only when there is a direction or a
  // submit to act on.
  std::vector<Candidate> candidates = Candidates();
  const Candidate* current = nullptr;
  for (const Candidate& c : candidates)
    if (c.object == m_focus.Get()) current = &c;
  if (direction >= 0) {
    const Candidate* best = nullptr;
    if (!current) {
      // The first key press focuses the top-left button.
      for (const Candidate& c : candidates)
        if (!best || c.center.y > best->center.y + 1.0f ||
            (std::abs(c.center.y - best->center.y) <= 1.0f && c.center.x < best->center.x))
          best = &c;
    } else {
      glm::vec2 dir = kDirections[direction];
      float bestScore = 0;
      for (const Candidate& c : candidates) {
        glm::vec2 d = c.center - current->center;
        float along = glm::dot(d, dir);
        // Skips buttons that are level with the current one or behind it in this direction.
        if (&c == current || along <= 1.0f) continue;
        float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Sideways distance counts double. Going right, a button 100 across and 30 up scores 100 +
        // 2 * 30 = 160 and loses to one 150 straight ahead, which scores 150.
        float score = along + 2.0f * across;  // stay in the row or column where one is there
        if (!best || score < bestScore) best = &c, bestScore = score;
      }
    }
    // With no button that way the focus stays where it is. A direction also uses up the frame, so
    // a submit in the same frame is ignored.
    if (best) m_focus = Ref<GameObject>(best->object);
    return;
  }
  // A focused button that is no longer a candidate, for instance because a panel now covers it, is
  // not pressed.
  if (submit && current) {
    if (Button* button = current->object->GetComponent<Button>()) {
      // Set before Press so that onClick listeners already see submittedThisFrame() as true.
      m_submitted = true;
      button->Press();
    }
  }
}

bool EventSystem::IsPointerOverUI(int fingerId) const {
  if (fingerId < 0) {
    for (auto& [id, target] : m_over)
      if (target) return true;
    // The mouse counts only when no touch was recorded this frame; m_mouseOver is itself false
    // while any finger is down.
    return m_over.empty() && m_mouseOver;
  }
  for (auto& [id, target] : m_over)
    if (id == fingerId) return target.IsValid();
  return false;
}

GameObject* EventSystem::PointerTarget(int fingerId) const {
  for (auto& [id, target] : m_over)
    if (id == fingerId) return target.Get();
  return nullptr;
}

}  // namespace fw::ui
