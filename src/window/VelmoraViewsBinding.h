// The four plots, their mouse handlers and the print button bound to the window.
#pragma once

namespace velmora {

class TForm1;

// The binding is a child of the window and lives as long as it.
void AttachViews(TForm1& form);

}  // namespace velmora
