#include "platform/picture/UiFactory.h"
#include "platform/sandbox/SandboxScene.h"

namespace Engine {

// Owned by the input layer, which shows touches, keys and sound buttons here.
void BuildSandboxInputPanel(GameObject& panel) {
    Ui::CreateText(panel, "InputTitle", {{0, 0}, {16, 8}, {400, 40}, {0, 0}}, "Input", 30, Color::White());
}

}  // namespace Engine
