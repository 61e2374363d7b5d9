#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw::ui {
class Button;
class Text;
}  // namespace fw::ui

/// Asks for a star rating on the game scene's loads at level 6, thanks the player and sends a
/// rating above three stars to the game's store page.
class RateUs : public fw::Component {
  FW_COMPONENT(RateUs)
 public:
  std::vector<fw::Ref<fw::ui::Button>> starsBtn;
  fw::Ref<fw::ui::Text> Thanks;
  fw::Ref<fw::GameObject> FeedbackImg;
  /// The store's address up to the query; only http(s) addresses are opened.
  std::string storeUrl = "https://play.google.com/store/apps/details";

  static void Describe(fw::TypeBuilder<RateUs>& t);
  void Start() override;

  void stars(int starscount);
  void submit();
  void CloseRateUs();

  /// The store page of this application, or "" when storeUrl is not an http(s) address.
  std::string StorePage() const;

 private:
  fw::Routine ThanksRoutine();
};
