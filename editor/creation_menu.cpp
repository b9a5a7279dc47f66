/*
 * Holds the process's single menu, created when Get is first called.
 */
#include "editor/creation_menu.h"

namespace editor {

CreationMenu& CreationMenu::Get() {
    static CreationMenu menu;
    return menu;
}

} // namespace editor
