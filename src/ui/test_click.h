#pragma once
// TestClick: a development aid that writes "Native---- on click" to the debug log whenever its
// user-interface element is clicked (to check that a panel's clicks get through).

#include "platform/assets.h"
#include "platform/event_system.h"
#include "platform/scene.h"

class TestClick : public Component, public IPointerClickHandler {
 public:
  void OnPointerClick(PointerEventData& data) override;
};
