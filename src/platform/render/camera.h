#pragma once
// The orthographic camera that looks at the world.
//
// The camera shows the reference view (720 reference pixels high, as wide as the screen's shape:
// see screen.h): `orthographicSize` world units above and below its position, and the view's
// aspect times that to each side (6 and 10.67 for the game's camera on a 16:9 screen, 13.33 on
// a 20:9 phone). A wider phone sees more of the world to the sides; the same world is in the
// middle. A screen narrower than 16:9 (a 4:3 tablet) keeps the 16:9 width of world and sees more
// above and below. The camera's z rotation turns the view; its scale is ignored.
//
// Three spaces meet here:
//   world units   metres, y up (the scene);
//   reference px  Screen::referenceWidth() x 720, origin top left, y down (what the drawing
//                 layer takes);
//   screen px     the real output, Screen::width() x Screen::height(), origin bottom left, y up
//                 (what Input reports).

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/render/render_types.h"

class Camera final : public Component {
 public:
  /// Half the height of the view, world units.
  float orthographicSize = 6.0f;
  /// What shows where nothing is drawn (and in the bars).
  Color backgroundColor{170 / 255.0f, 220 / 255.0f, 245 / 255.0f, 1.0f};

  /// The first enabled camera on an active object tagged "MainCamera"; null when there is none.
  static Camera* main();

  /// Screen pixels (x, y; z = distance in front of the camera) to a world point; the result's z
  /// is the camera's z plus `screen.z`, so ScreenToWorldPoint(Input::mousePosition()) lies on the
  /// camera's plane. Points in the bars map to world points outside the view.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  /// World point to screen pixels; z is the point's distance in front of the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  /// World units -> reference pixels for this camera as it stands now.
  Affine2 WorldToReference() const;
  /// Width over height of the view (16/9 on a 16:9 screen).
  static float aspect();

  void OnEnable() override;
  void OnDisable() override;

  /// Template fields: "orthographicSize", "backgroundColor", "enabled".
  static void Bind(Binder<Camera>& b);
};
