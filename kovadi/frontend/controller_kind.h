// The controller kind as the front end asks for it.
#pragma once

// True on the modular controller kind.
bool KovadiControllerIsModular();
