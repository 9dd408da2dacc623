#pragma once
// What play code tells the level it is played in, and the one thing it reads back. The game
// scene's controller (one layer up) implements it and registers itself while it lives; play code
// never includes the controller. Null outside a level (tests of a single prop): play code then
// has nobody to tell.

class CProgress;

class LevelLink {
 public:
  static inline LevelLink* instance = nullptr;

  /// An explosive has finished: decide win, loss or nothing.
  virtual void CheckWon() = 0;
  /// The level's last enemy is gone.
  virtual void Won() = 0;
  /// The attempt's score meter; null when the level has none.
  virtual CProgress* ScoreMeter() const = 0;
  /// The level's objects are on show (its intro has revealed them): nobody throws blind, so
  /// the thrower takes no throw before.
  virtual bool LevelShown() const = 0;
  /// The thrower has let a throw go: aim in whole degrees, length 0..1 (a test-play keeps them
  /// as the level's solution).
  virtual void Thrown(int /*angle*/, float /*length*/) {}

 protected:
  ~LevelLink() = default;
};
