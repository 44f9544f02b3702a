// The enabled or disabled look of a front-end button: white text when it
// can be pressed, grey when not. Interface thread.
#pragma once

class UIButton;

/// Gives inButton the look of an enabled or a disabled button and marks it
/// to be drawn again; whether it takes presses is the button's own setting.
void SetButtonEnabledLook(UIButton* inButton, bool inEnabled);
