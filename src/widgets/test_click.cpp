/*
 * Logs one fixed line per click, ignoring the event data.
 */
#include "widgets/test_click.h"

#include "platform/core/log.h"

REGISTER_COMPONENT(TestClick);

void TestClick::OnPointerClick(PointerEventData&) {
  Debug::Log("Native---- on click");
}
