// The exports: a thin wall between the host and the block. No exception and no
// C++ type crosses it; every export that finds no live block does nothing.
#include <QApplication>
#include <QThread>
#include <QToolTip>
#include <QWidget>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "components/OrbFamily.h"
#include "host/VelmoraBlocks.h"
#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"
#include "host/VelmoraSysFile.h"
#include "plot/qt/OrbOffscreen.h"
#include "plot/qt/OrbPlainStyle.h"
#include "state/VelmoraRun.h"
#include "window/VelmoraDesktop.h"
#include "window/VelmoraFm.h"
#include "window/VelmoraViewsBinding.h"

namespace velmora {
namespace {

// Never destroyed while it holds a block: blocks a host did not dispose would
// otherwise be destroyed at exit, after Qt's own state is gone. Once every block
// is disposed the table goes with the library, so unloading it leaks nothing.
struct TBlocksHolder {
  TBlockTable<TForm1>* Table = new TBlockTable<TForm1>;
  ~TBlocksHolder() {
    if (Table->Count() == 0) delete Table;
  }
};

inline TBlockTable<TForm1>& Blocks() {
  static TBlocksHolder holder;
  return *holder.Table;
}

uint32_t ReadU32(const void* record, int offset) {
  uint32_t value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}

void WriteU32(void* record, int offset, uint32_t value) {
  std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

inline TForm1* FormOf(const void* block) {
  return block ? Blocks().Find(ReadU32(block, kWindowSlotOffset), block) : nullptr;
}

// The host normally brings its own application object, and its style; a host
// without one gets ours, offscreen where there is no display to open, in the
// style that paints without threads.
void EnsureApplication() {
  if (QApplication::instance()) return;
  orb::OffscreenWithoutDisplay();
  static int argc = 1;
  static char name[] = "Velmora";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  orb::UsePlainStyle();
}

// A new window posts a few hundred polish, layout and update events. Left in
// the queue until the window goes, each of its widgets would search the whole
// queue when it is destroyed, and a host that creates many blocks before its
// event loop runs would pay for disposing them quadratically. Delivering just
// these kinds now (to every receiver, in one pass each) keeps the queue short;
// deferred deletions and input stay for the host's loop.
void DeliverWidgetEvents() {
  for (QEvent::Type type :
       {QEvent::PolishRequest, QEvent::LayoutRequest, QEvent::UpdateLater, QEvent::UpdateRequest})
    QCoreApplication::sendPostedEvents(nullptr, type);
}

// Widgets live on the thread of the application object. An init from another
// thread would make windows there, which the main thread could not close once
// that thread is gone; it is refused with a note on standard error, and so is
// a dispose from another thread.
bool OnApplicationThread(const char* call) {
  const bool own = QCoreApplication::instance()
                       ? QThread::currentThread() == QCoreApplication::instance()->thread()
                       : ::gettid() == ::getpid();
  if (!own)
    std::fprintf(stderr,
                 "Velmora: %s aus einem anderen Thread als dem der Anwendung wird nicht "
                 "ausgeführt.\n",
                 call);
  return own;
}

bool WithoutLoop() {
  return QThread::currentThread()->loopLevel() == 0;
}

// Without a running event loop nothing delivers what a window posted, and the
// queue keeps an entry for every event a destroyed widget took back: each
// later window searches them all, so rounds of blocks made and disposed grow
// slower and larger. Delivering the posted events at init and dispose, as the
// loop would, keeps every round alike; only a pass over every kind takes the
// delivered entries out, so that the queue does not keep the length it had
// with many new windows. Inside a loop they are left to it.
void DeliverPostedEventsWithoutLoop() {
  if (WithoutLoop()) QCoreApplication::sendPostedEvents();
}

// What the windowing system reports for a window (shown, activated, exposed)
// waits for the loop too, and without one it stays queued after the window
// has gone: a few hundred bytes for every block ever made. Once the last
// block is gone no window of ours is left to paint, and the queue is
// delivered as the loop would, without input, timers and sockets.
void DeliverWindowEventsAfterLastBlock() {
  if (WithoutLoop() && Blocks().Count() == 0)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

// Qt keeps the gesture states of a scroll area that goes (about fifteen per
// block) until the next event passes its gesture filter, which without other
// windows may be never; scattered over the memory the window freed, they keep
// the allocator from giving it back. An event to a short-lived widget that
// listens for a gesture lets Qt delete them now; its own state is the only
// one left.
void DropGestureStates() {
  QWidget listener;
  listener.grabGesture(Qt::PanGesture);
  QEvent nothing(QEvent::None);
  QCoreApplication::sendEvent(&listener, &nothing);
}

// A window takes about a megabyte in many small pieces, which the allocator
// keeps once they are freed: after the last block of a large model goes, the
// host would stay at its largest size. Only then is the free memory given back.
void ReleaseMemoryAfterLastBlock() {
  if (Blocks().Count() == 0) ::malloc_trim(0);
}

// Runs an export body; whatever goes wrong stays on our side of the wall.
template <typename F>
void Guarded(F&& body) {
  try {
    body();
  } catch (...) {
  }
}

template <typename F>
void WithForm(void* block, F&& body) {
  Guarded([&] {
    if (TForm1* form = FormOf(block)) body(*form);
  });
}

TSystemLines LinesOf(TForm1& form) {
  const TBlockState& state = form.State();
  TSystemLines lines;
  lines.Version = VersionBuild(VELMORA_VERSION);
  lines.Left = form.Left();
  lines.Top = form.Top();
  lines.Width = form.Width();
  lines.Height = form.Height();
  lines.WindowState = form.WindowStateCode();
  lines.PageIndex = form.ActivePageIndex();
  lines.EnableInput = state.FEnableInput;
  lines.CommonAxis = state.ToolButton6Down;
  lines.ShowInput = state.ToolButton4Down;
  lines.ShowOutput = state.ToolButton5Down;
  lines.Cursors = state.ToolButton11Down;
  return lines;
}

// Sets the window as the lines say; the toolbar shows the new toggles without
// running their click handlers.
void Apply(TForm1& form, const TSystemLines& lines) {
  form.SetLeft(lines.Left);
  form.SetTop(lines.Top);
  form.SetWidth(lines.Width);
  form.SetHeight(lines.Height);
  form.SetWindowStateCode(lines.WindowState);
  form.SetActivePageIndex(lines.PageIndex);
  TBlockState& state = form.State();
  state.FEnableInput = lines.EnableInput;
  state.ToolButton6Down = lines.CommonAxis;
  state.ToolButton4Down = lines.ShowInput;
  state.ToolButton5Down = lines.ShowOutput;
  state.ToolButton11Down = lines.Cursors;
  form.StateChanged();
}

// Writes with MSG_NOSIGNAL semantics: a reader that went away makes the write
// fail instead of sending SIGPIPE, which would end the host. A SIGPIPE that
// the write raised is taken off this thread before the mask is restored.
template <typename F>
void WithoutSigpipe(F&& body) {
  sigset_t pipe, old, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE);
  body();
  sigpending(&pending);
  if (!wasPending && sigismember(&pending, SIGPIPE)) {
    const timespec now{};
    sigtimedwait(&pipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void WriteName(void* ioRecord, int offset, const char* name) {
  std::memcpy(static_cast<char*>(ioRecord) + offset, name, std::strlen(name) + 1);
}

__attribute__((constructor)) void LoadLibrary() {
  Guarded([] { orb::InitFamilyModules(); });
}

__attribute__((destructor)) void UnloadLibrary() {
  Guarded([] { orb::DoneFamilyModules(); });
}

// The step of a run whose lists must grow first.
[[gnu::noinline]] void RecordGrowingStep(TForm1& form, const long double* stepWidth,
                                         const void* inputs) {
  Guarded([&] { RecordPackedSample(form.State(), *stepWidth, inputs); });
}

}  // namespace

TForm1* FindBlockForm(const void* blockRecord) {
  return FormOf(blockRecord);
}

}  // namespace velmora

using velmora::TForm1;

// A record that already has its block keeps it: a second block would leave
// the first one without a handle.
void InitUserDLL(void* block) {
  velmora::Guarded([&] {
    if (!block || velmora::FormOf(block) || !velmora::OnApplicationThread("InitUserDLL")) return;
    velmora::EnsureApplication();
    auto form = std::make_unique<TForm1>();
    velmora::AttachViews(*form);
    TForm1* shown = form.get();
    velmora::WriteU32(block, velmora::kWindowSlotOffset,
                      velmora::Blocks().Add(std::move(form), block));
    velmora::SetHostWindow(*shown, velmora::ReadU32(block, velmora::kHostWindowOffset));
    shown->show();
    velmora::DeliverWidgetEvents();
    velmora::DeliverPostedEventsWithoutLoop();
  });
}

void DisposeUserDLL(void* block) {
  velmora::Guarded([&] {
    if (!velmora::FormOf(block) || !velmora::OnApplicationThread("DisposeUserDLL")) return;
    QToolTip::hideText();
    velmora::Blocks().Remove(velmora::ReadU32(block, velmora::kWindowSlotOffset), block);
    velmora::DropGestureStates();
    velmora::DeliverPostedEventsWithoutLoop();
    velmora::DeliverWindowEventsAfterLastBlock();
    velmora::ReleaseMemoryAfterLastBlock();
  });
}

int32_t ShowWindowDLL(void* block) {
  int32_t wasVisible = 0;
  velmora::WithForm(block, [&](TForm1& form) {
    wasVisible = form.isVisible() ? 1 : 0;
    form.ShowNormal();
  });
  return wasVisible;
}

int32_t HideWindowDLL(void* block) {
  int32_t wasVisible = 0;
  velmora::WithForm(block, [&](TForm1& form) {
    wasVisible = form.isVisible() ? 1 : 0;
    form.Minimise();
  });
  return wasVisible;
}

const char* GetDLLName(void) {
  return "Velmora";
}

void GetNumberOfInputsOutputs(void* ioRecord) {
  if (!ioRecord) return;
  auto* bytes = static_cast<unsigned char*>(ioRecord);
  bytes[0] = 3;
  bytes[1] = 0;
  velmora::WriteName(ioRecord, 2, "Eingangssignal");
  velmora::WriteName(ioRecord, 43, "Ausgangssignal");
  velmora::WriteName(ioRecord, 84, "Enable-Eingang");
}

void GetParameterStruct(void* parameterRecord) {
  if (parameterRecord) std::memset(parameterRecord, 0, 3);
}

void GetDialogEnableStruct(void* enableRecord, int32_t) {
  if (!enableRecord) return;
  const int32_t all = -1;
  for (int offset : {0, 4, 8}) std::memcpy(static_cast<char*>(enableRecord) + offset, &all, 4);
  static_cast<unsigned char*>(enableRecord)[12] = 1;
}

int32_t CanSimulateDLL(int32_t) {
  return 1;
}

void InitSimulationDLL2(long double stepWidth, void* block, const void* inputs, void*) {
  if (!inputs) return;
  velmora::WithForm(block, [&](TForm1& form) {
    velmora::InitSimulation(form.State(), stepWidth, velmora::ReadPackedInputs(inputs));
  });
}

// Runs once per host step. Only a step that makes a list grow can throw, so
// only that one runs behind the wall: a try around the whole body, or a lambda
// capturing the step width, would copy the step width through an 80-bit store
// and load in every step.
void SimulateDLL2(long double, long double stepWidth, void* block, const void* inputs, void*) {
  TForm1* form = inputs ? velmora::FormOf(block) : nullptr;
  if (!form) return;
  if (velmora::HasRoomForStep(form->State()))
    velmora::RecordPackedSample(form->State(), stepWidth, inputs);
  else
    velmora::RecordGrowingStep(*form, &stepWidth, inputs);
}

void EndSimulationDLL2(void* block) {
  velmora::WithForm(block, [](TForm1& form) { velmora::EndSimulation(form.State()); });
}

void WriteToFile(uint32_t fileHandle, void* block) {
  velmora::WithForm(block, [&](TForm1& form) {
    velmora::WithoutSigpipe([&] {
      velmora::WriteSystemLines(static_cast<int>(fileHandle & 0xFFFF), velmora::LinesOf(form));
    });
  });
}

void ReadFromFile(uint32_t fileHandle, void* block) {
  velmora::WithForm(block, [&](TForm1& form) {
    velmora::TSystemLines lines = velmora::LinesOf(form);
    velmora::ReadSystemLines(static_cast<int>(fileHandle & 0xFFFF), lines);
    velmora::Apply(form, lines);
  });
}

int32_t NumberOfLinesInSystemFile(void) {
  return 0;
}

const char* SetInputChar(void) {
  return "IOE";
}

void IsUserDLL32(void) {}
