#include "play/enemy.h"

REGISTER_COMPONENT(EliminateScript);
