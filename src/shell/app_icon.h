// The program's icon, painted rather than loaded, so every page has it without side files:
// a blue tile with a table whose repeated row is struck out.
#pragma once
#include <QIcon>
#include <QImage>

namespace shell {

QImage paintAppIcon(int size);
// The icon at the sizes a desktop asks for.
QIcon appIcon();

}  // namespace shell
