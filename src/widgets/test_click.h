#pragma once
// TestClick: a development aid that writes "Native---- on click" to the debug log whenever its
// user-interface element is clicked (to check that a panel's clicks get through).

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/ui/event_system.h"

class TestClick : public Component, public IPointerClickHandler {
 public:
  void OnPointerClick(PointerEventData& data) override;
};
