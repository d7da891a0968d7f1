// velmora: the block's identification and model simulation from the command line.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <system_error>

#include <CLI/CLI.hpp>
#include <QBuffer>
#include <QGuiApplication>

#include "components/OrbConfig.h"
#include "components/OrbFamily.h"
#include "design/VelmoraControllerText.h"
#include "plot/qt/OrbOffscreen.h"
#include "tools/velmora/VelmoraCommandLine.h"
#include "tools/velmora/VelmoraIdentifyCommand.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "tools/velmora/VelmoraTuneReport.h"
#include "views/qt/VelmoraControllerPlot.h"
#include "views/qt/VelmoraViewsQt.h"

namespace {

// One image as dir/name.png into the set, which keeps a failure to write.
void AddPng(const QImage& image, const std::string& dir, const std::string& name,
            velmora::TOutputSet& files) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull())
    throw velmora::EOutputError("cannot draw the plot " + name + ": out of memory");
  if (!image.save(&buffer, "PNG")) throw velmora::EOutputError("cannot encode the plot " + name);
  files.Add(velmora::PathInFolder(dir, name + ".png"),
            std::string_view(png.constData(), png.size()));
}

// Qt's own handler of its messages, passed everything but one note.
QtMessageHandler qtMessages = nullptr;

// Qt's note on a system without a runtime folder, which an offscreen run does not need.
void QuietRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
    qtMessages(type, context, message);
}

// The plots are drawn by the window's own routines, which need a GUI
// application; without a display it runs offscreen. All of them are written,
// or none: a plot that cannot be drawn or written throws EOutputError. With a
// comparison, its plot follows, and with the controllers theirs.
void WritePlotImages(velmora::TBlockState& state, const std::string& dir,
                     const std::optional<std::vector<velmora::TCompareRow>>& comparison,
                     const std::optional<velmora::TTuneResult>& tuned) {
  orb::OffscreenWithoutDisplay();
  qtMessages = qInstallMessageHandler(QuietRuntimeFolderNote);
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  velmora::TPlotViews views(state);
  velmora::TOutputSet files;
  for (int n = 1; n <= 4; ++n)
    AddPng(velmora::RenderPlot(views, n, velmora::kPlotImageSize), dir,
           "PaintBox" + std::to_string(n), files);
  if (comparison)
    AddPng(velmora::RenderComparePlot(state, *comparison, velmora::kPlotImageSize), dir,
           "Vergleich", files);
  if (comparison && tuned) {
    const auto selected = velmora::DefaultSelection(tuned->Rows);
    AddPng(velmora::RenderControllerPlot(tuned->Rows, selected, velmora::kPlotImageSize), dir,
           "Regler", files);
  }
  if (!files.Commit()) throw velmora::EOutputError(files.Error());
}

// A report that did not reach standard output (a full disk, a closed
// descriptor) is a failure like any other.
int CheckStandardOutput(int status) {
  errno = 0;
  std::cout.flush();
  if (status != 0 || std::cout) return status;
  std::cerr << "velmora: cannot write the standard output"
            << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
  return 2;
}

// The family settings and the string library, as the block library loads them.
struct TFamilyModules {
  TFamilyModules() {
    orb::InitFamilyModules();
    if (orb::FamilySettingsCut())
      std::cerr << "velmora: " << velmora::QuotedName(orb::FamilySettingsPath())
                << ": only the first " << orb::kMaxSettingsBytes / 1024 << " KiB are read\n";
  }
  ~TFamilyModules() { orb::DoneFamilyModules(); }
};

int Main(int argc, char** argv) {
  CLI::App app{"Velmora: plant identification from recorded step responses"};
  velmora::TCommandLine line;
  velmora::AddCommands(app, line);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    std::cerr << "velmora: " << e.what() << "\n";  // one line, without CLI11's hint
    return 2;
  }
  const TFamilyModules family;
  velmora::RemoveTemporariesOnSignals();
  if (*line.IdentifyCommand)
    return CheckStandardOutput(
        velmora::RunIdentifyCommand(line, WritePlotImages, std::cout, std::cerr));
  return CheckStandardOutput(velmora::RunSimulate(line.Simulate));
}

}  // namespace

int main(int argc, char** argv) {
  velmora::KeepStandardDescriptors();
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "velmora: out of memory\n";
    return 2;
  } catch (const std::system_error& e) {  // a resource the system refused, such as a thread
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  }
}
