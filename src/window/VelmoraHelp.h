// The help window: shows the HTML user guide at a topic anchor, or says which
// file it did not find.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace velmora {

class THelpWindow : public QWidget {
 public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Loads the guide and scrolls to the anchor; a missing file is reported in
  // the window itself. Returns whether the file was there.
  bool ShowTopic(const QString& helpFile, const QString& topic);

  QTextBrowser* Browser;
};

}  // namespace velmora
