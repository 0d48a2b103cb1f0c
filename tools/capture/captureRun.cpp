/*
 * Turns the options into an exit code by way of one frame loop. The output plan, the frame range
 * and the single frames are settled first, so that a usage error is reported before the archive is
 * unpacked or the demo started. A long range may then be handed to RunCaptureJobs; otherwise this
 * process feeds audio and time to the demo frame by frame, draws the frames that are wanted and
 * passes their pixels to PNG files or ffmpeg. Signals only set g_bInterrupted, which the loop
 * polls between frames, so an interrupted run still reaches the clean-up after the loop.
 */
#include "tools/capture/captureRun.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <set>
#include <unistd.h>

#include "core/sysException.h"
#include "core/sysString.h"
#include "demo/sysHeadless.h"
#include "demo/sysTimeline.h"
#include "fx2d/fxPostChain.h"
#include "fx2d/fxQuadManager.h"
#include "gfx/sysD3D11.h"
#include "gpu/gpu.h"
#include "platform/audio_mp3.h"
#include "platform/sysMessageBox.h"
#include "platform/sysSound.h"
#include "tools/capture/captureBench.h"
#include "tools/capture/captureContent.h"
#include "tools/capture/captureJobs.h"
#include "tools/capture/captureJoin.h"
#include "tools/capture/captureOutput.h"
#include "tools/capture/captureProgress.h"
#include "tools/capture/captureState.h"

namespace {

constexpr const char* kProgram = "vortex-capture";
constexpr const char* kSoundtrack = "vortex_data/moontide.mp3";

// Set by the signal handler and read by the frame loop; the join and jobs runs get it too, so one
// flag stops whichever of the three is active.
std::atomic<bool> g_bInterrupted{false};

void OnInterrupt(int) { g_bInterrupted = true; }

void Fail(const std::string& message) { std::cerr << kProgram << ": " << message << "\n"; }

int WindowIndex(int64_t t) { return static_cast<int>(SceneWindowAt(t)); }

// Alpha of an overlay the frame drew, or none. Animate at the same time gives the same
// answer the frame got.
std::optional<float> DrawnAlpha(fx2dQuad* pQuad) {
  if (!pQuad || !pQuad->Animate()) return std::nullopt;
  return pQuad->m_fAlpha;
}

}  // namespace

int RunCapture(const captureOptions& o) {
  // Joining needs neither an output plan nor the demo, so it leaves before both. It installs the
  // handlers itself because the ones further down are not reached on this path.
  if (!o.joinParts.empty()) {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    std::signal(SIGHUP, OnInterrupt);
    return RunCaptureJoin(o, g_bInterrupted);
  }
  captureOutputPlan plan;
  std::string error;
  if (!PlanCaptureOutput(o, plan, error)) {
    Fail(error);
    std::cerr << CaptureUsage();
    return kCaptureUsage;
  }
  const bool bVideo = plan.eKind == captureOutputKind::Video;
  if (!bVideo && (o.bCodecGiven || o.iCrf >= 0)) error = "--codec and --crf are for video output";
  // This assignment cannot wipe out the message of the line before: that one is set only without
  // video, this one only with it.
  if (bVideo) error = CheckCaptureContainer(plan.path, o.eCodec);
  if (!error.empty()) {
    Fail(error);
    std::cerr << CaptureUsage();
    return kCaptureUsage;
  }
  const bool bAt = !o.atMs.empty();
  // A range capture writes every frame from start to end; --at and --state alone stop at
  // the last frame they ask for.
  const bool bRangeOutput = !bAt && plan.eKind != captureOutputKind::None;
  // A benchmark without --at, --state or --out also runs over the range: bRange is true while
  // bRangeOutput stays false, so its frames are drawn and timed but not written.
  const bool bRange = bRangeOutput || (o.bBench && !bAt && o.stateMs.empty());

  std::filesystem::path ffmpeg;
  if (bVideo) {
    ffmpeg = FindOnPath("ffmpeg");
    if (ffmpeg.empty()) {
      Fail("video output needs ffmpeg, which is not on PATH; install it (Debian: apt-get install ffmpeg) or write "
           "PNG frames with --out <folder>/ or --out frame_%05d.png");
      return kCaptureFailed;
    }
    if (CaptureCodecNeedsEvenSize(o.eCodec) && (o.iWidth % 2 != 0 || o.iHeight % 2 != 0)) {
      Fail(std::string(CaptureCodecName(o.eCodec)) + " video needs an even width and height (" +
           std::to_string(o.iWidth) + " x " + std::to_string(o.iHeight) + " given)");
      return kCaptureFailed;
    }
  }

  // Looked up before the range is split into jobs, so a missing archive is reported once, by this
  // process.
  const std::filesystem::path archive = FindCaptureArchive();
  if (archive.empty()) {
    std::string where;
    for (const auto& candidate : CaptureArchiveCandidates()) where += "\n  " + candidate.string();
    Fail("demo.dat was not found; looked for:" + where +
         "\nbuild it (./run.sh or cmake --build <build> --target assets_archive) or run from its folder");
    return kCaptureFailed;
  }

  // Frames [llFirst, llEnd) of the run are drawn: the range or a part of it; every frame
  // before the last one asked for is stepped through from 0, and only those written are
  // drawn.
  const bool bPart = o.iPart > 0;
  if (bPart && !bRangeOutput) {
    Fail("--part needs an output: a video file, a folder or a %d pattern");
    std::cerr << CaptureUsage();
    return kCaptureUsage;
  }
  const int64_t llWholeFirst = bRange ? CaptureFirstFrameAtOrAfter(o, o.llStartMs) : 0;
  // The end is exclusive: it is the first frame that is no longer taken. Without a range both ends
  // are 0, which makes every --at or --state frame below count as outside it.
  const int64_t llWholeEnd = bRange ? CaptureFirstFrameAtOrAfter(o, o.llEndMs) : 0;
  if (bRange && llWholeEnd <= llWholeFirst) {
    Fail("no frame at " + std::to_string(o.iFps) + " fps falls between --start and --end");
    return kCaptureUsage;
  }
  int64_t llFirst = llWholeFirst, llEnd = llWholeEnd;
  if (bPart) {
    const std::vector<capturePart> parts = SplitCaptureRange(o, llWholeFirst, llWholeEnd, o.iPartCount);
    // Fewer parts than asked for would leave the index below without an entry for the last part
    // numbers.
    if (static_cast<int>(parts.size()) < o.iPartCount) {
      Fail("the range has " + std::to_string(llWholeEnd - llWholeFirst) + " frames, too few for " +
           std::to_string(o.iPartCount) + " parts");
      std::cerr << CaptureUsage();
      return kCaptureUsage;
    }
    // Parts are numbered from 1, the vector from 0.
    llFirst = parts[static_cast<size_t>(o.iPart - 1)].llFirst;
    llEnd = parts[static_cast<size_t>(o.iPart - 1)].llEnd;
  }
  const int64_t llRangeFrames = std::max<int64_t>(llEnd - llFirst, 0);
  int64_t llFrames = llEnd;
  std::set<int64_t> single;  // --at and --state frames outside the range
  for (const auto* times : {&o.atMs, &o.stateMs}) {
    for (const int64_t at : *times) {
      const int64_t k = CaptureFirstFrameAtOrAfter(o, at);
      // With the range [100, 200) and a --state time that falls on frame 250, llFrames becomes 251
      // and the set holds 250, so 101 frames are drawn and 150 are only stepped through. Two times
      // on the same frame are one entry in the set, which keeps llDrawn equal to the frames really
      // drawn.
      llFrames = std::max(llFrames, k + 1);
      if (k < llFirst || k >= llEnd) single.insert(k);
    }
  }
  const int64_t llDrawn = llRangeFrames + static_cast<int64_t>(single.size());

  if (plan.eKind == captureOutputKind::PngFolder || plan.eKind == captureOutputKind::PngPattern ||
      plan.eKind == captureOutputKind::PngFile) {
    std::error_code ec;
    const std::filesystem::path folder =
        plan.eKind == captureOutputKind::PngFolder ? plan.path : CaptureFramePath(plan, 0, bAt).parent_path();
    std::filesystem::create_directories(folder, ec);
    // The folder's existence decides, not the result of create_directories, which also returns
    // false when the folder is already there.
    if (!std::filesystem::is_directory(folder, ec)) {
      Fail("cannot make the folder " + folder.string());
      return kCaptureFailed;
    }
  }

  // A capture never plays sound: SDL's silent driver, whatever the environment says.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Boxes have no one to click them here: their caption and text go to stderr.
  SetMessageBoxSink([](const sysMessageBoxCall& call) {
    std::cerr << kProgram << ": " << sysWideToUtf8(call.strCaption) << ": " << sysWideToUtf8(call.strText) << "\n";
  });
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  std::signal(SIGHUP, OnInterrupt);

  // A part of --jobs has its stderr on a pipe to its parent; when the parent has gone, a
  // write there must end the run through the clean-up rather than end the process.
  const bool bJobsPart = bPart && CaptureIsJobsPart();
  if (bJobsPart) std::signal(SIGPIPE, SIG_IGN);
  bool bOrphaned = false;
  if (!bPart && bRangeOutput && o.stateMs.empty()) {
    // A number given is taken as it is; the default never gives a process fewer frames
    // than its start-up is worth.
    const int64_t fitting = std::max<int64_t>(llRangeFrames / kCaptureMinFramesPerPart, 1);
    // A given count is capped at one frame per process: --jobs 8 over 5 frames starts 5. The parts
    // may outnumber the processes, but the clamp never lets them fall below the process count, so
    // each process has a part to work on.
    const int64_t jobs = o.iJobs > 0 ? std::min<int64_t>(o.iJobs, llRangeFrames)
                                     : std::min<int64_t>(fitting, DefaultCaptureJobs(o.iWidth, o.iHeight, bVideo));
    if (jobs > 1) {
      const int64_t parts = std::clamp<int64_t>(fitting, jobs, jobs * kCapturePartsPerProcess);
      // From here the parts do the work; this process does not open the archive or start the demo
      // itself.
      return RunCaptureJobs(o, plan, ffmpeg, SplitCaptureRange(o, llFirst, llEnd, static_cast<int>(parts)),
                            static_cast<int>(jobs), g_bInterrupted);
    }
  }

  captureBench bench;
  captureWorkDir work;
  double t0 = CaptureWallMs();
  if (!work.Open(archive, error)) {
    Fail(error);
    return kCaptureFailed;
  }
  bench.archiveMs = CaptureWallMs() - t0;

  t0 = CaptureWallMs();
  audioPcm pcm;
  if (!audioDecodeMp3(kSoundtrack, pcm, error)) {
    // Only a video needs the track itself. PNG, state and benchmark runs go on, as the audio
    // merely drives the level the demo sees.
    if (bVideo) {
      Fail("the soundtrack cannot be read: " + error);
      return kCaptureFailed;
    }
    Fail("the soundtrack cannot be read (" + error + "); the audio level stays 0");
  }
  bench.soundtrackMs = CaptureWallMs() - t0;

  int iResult = kCaptureOk;
  try {
    sysHeadlessDemo demo;
    t0 = CaptureWallMs();
    if (!demo.Initialize(o.iWidth, o.iHeight)) {
      Fail("the demo could not start (the step is named above)");
      return kCaptureFailed;
    }
    bench.graphicsMs = CaptureWallMs() - t0;
    // Fetched after Initialize, which has to succeed before the context is used.
    gpu::DeviceContext* pContext = g_pContext;
    bench.llStartupPipelines = pContext->GetCounters().PipelinesCreated;
    // The fixed step makes the frame rate exactly fps from the first frame on.
    demo.m_timer.m_iFPS = o.iFps;

    // Declared inside the try block, so its destructor has ended the child before the code after
    // the block removes an unfinished part's file.
    captureVideoPipe video;
    if (bVideo) {
      // A part is silent: the joined video gets the soundtrack once.
      const std::filesystem::path audio =
          pcm.samples.empty() || bPart ? std::filesystem::path() : work.Root() / kSoundtrack;
      std::string record;
      if (bPart) {
        capturePartPlace place;
        place.iPart = o.iPart;
        place.iCount = o.iPartCount;
        place.llFirst = llFirst;
        place.llEnd = llEnd;
        place.llRangeFirst = llWholeFirst;
        place.llRangeEnd = llWholeEnd;
        place.iFps = o.iFps;
        place.iWidth = o.iWidth;
        place.iHeight = o.iHeight;
        place.eCodec = o.eCodec;
        record = FormatCapturePartPlace(place);
      }
      // The cast comes before the division to keep the fraction: frame 1501 at 60 fps starts at
      // 25.017 s, not 25.
      if (!video.Start(captureVideoPipe::Arguments(ffmpeg, o, static_cast<double>(llFirst) / o.iFps, llRangeFrames,
                                                   audio, plan.path, record, CaptureEncoderThreads()),
                       error)) {
        Fail(error);
        return kCaptureFailed;
      }
    }

    sysGraphics& g = demo.m_graphics;
    captureProgress progress(llDrawn, bJobsPart);
    std::vector<uint8_t> pixels;
    float window[sysSound::kSampleCount];
    // Both cursors only move forward and only the entry they point at is compared, so atMs and
    // stateMs must be in ascending order. With 5000 before 1000, the entry for 1000 would wait
    // until 5000 is reached.
    size_t nextAt = 0;
    size_t nextState = 0;
    bench.heapBeforeMb = CaptureHeapInUseMb();
    const double loopStart = CaptureWallMs();
    int64_t llDone = 0;
    for (int64_t k = 0; k < llFrames && !g_bInterrupted; ++k) {
      if (bJobsPart && (progress.Lost() || CaptureParentGone())) {
        bOrphaned = true;
        break;
      }
      const int64_t t = CaptureFrameTime(o, k);
      const bool bState = nextState < o.stateMs.size() && o.stateMs[nextState] <= t;
      const bool bInRange = bRange && k >= llFirst && k < llEnd;
      const bool bWriteRange = bRangeOutput && bInRange;
      const bool bWriteAt = nextAt < o.atMs.size() && o.atMs[nextAt] <= t;

      // Sound, clock and timer are brought to t before the frame is drawn or skipped. Skipped
      // frames go through the same steps, so the demo arrives at a drawn frame with the same
      // history whether or not the earlier ones were drawn.
      audioWindowEndingAt(pcm, t, window, sysSound::kSampleCount);
      demo.m_clock.SetMilliseconds(t);
      demo.m_timer.Update();
      if (g.m_pSound) g.m_pSound->Feed(window, sysSound::kSampleCount);
      if (!bInRange && !bState && !bWriteAt) {
        // Moves the sequence on without drawing; leaving it out would lose whatever builds up from
        // frame to frame.
        g.Advance();
        continue;
      }
      // Range frames are numbered from the range's first one (a part's by its place in the
      // whole).
      const int64_t n = k - llWholeFirst;
      const double wallStart = CaptureWallMs();
      const double cpuStart = CaptureThreadCpuMs();
      const uint64_t pipelinesBefore = pContext->GetCounters().PipelinesCreated;
      // A copy, because the differences taken after the frame need the old values.
      const gpu::ContextCounters countersBefore = pContext->GetCounters();

      gpu::CallTrace trace;
      if (bState) pContext->SetTrace(&trace);
      g.Frame();
      // Detached before the readback, so the trace holds the calls of the frame alone.
      if (bState) pContext->SetTrace(nullptr);

      if (bWriteRange || bWriteAt) {
        if (pContext->ReadbackRGBA8(demo.GetBackBuffer(), 0, &pixels) != S_OK) {
          Fail("cannot read the frame at " + std::to_string(t) + " ms back from the device");
          iResult = kCaptureFailed;
          break;
        }
      }
      if (bWriteRange && bVideo && !video.Write(pixels)) {
        Fail("ffmpeg stopped taking frames (its messages are above)");
        iResult = kCaptureFailed;
        break;
      }
      if (bWriteRange && !bVideo && !WriteCapturePng(CaptureFramePath(plan, n, false), o.iWidth, o.iHeight, pixels)) {
        Fail("cannot write " + CaptureFramePath(plan, n, false).string());
        iResult = kCaptureFailed;
        break;
      }
      // One frame can serve several times: if 41 and 75 are both first reached by the frame at 80
      // ms, its pixels are written twice, under the numbers 41 and 75. A failed write does not
      // leave this inner loop; the check after it ends the run.
      for (; bWriteAt && nextAt < o.atMs.size() && o.atMs[nextAt] <= t; ++nextAt) {
        const std::filesystem::path path = CaptureFramePath(plan, o.atMs[nextAt], true);
        if (!WriteCapturePng(path, o.iWidth, o.iHeight, pixels)) {
          Fail("cannot write " + path.string());
          iResult = kCaptureFailed;
        }
      }
      if (iResult != kCaptureOk) break;

      if (bState) {
        captureFrameFacts facts;
        facts.llTime = t;
        facts.radial = DrawnAlpha(g.m_pQM->m_upQuad_Radial.get());
        facts.overlay9 = DrawnAlpha(g.m_pQM->m_upQuad_Overlay9.get());
        // In the other windows the logo stays none without its quad being asked.
        if (SceneWindowAt(t) == sysSceneWindow::Kaleidoscope) facts.logo = DrawnAlpha(g.m_pQM->m_upQuad_Logo.get());
        for (const gpu::TraceEntry& e : trace.entries) {
          // Only the instanced quads draw instanced.
          if (e.call == gpu::Call::DrawInstanced) facts.llInstancedQuads += e.args[1];
        }
        facts.bDesignLines = SceneWindowAt(t) != sysSceneWindow::None && fxPostChain::DesignLinesDue(t);
        facts.fPeak = g.m_pSound ? g.m_pSound->m_fPeak : 0.0f;
        const std::string row = CaptureStateJson(g, facts);
        // Each requested time gets its own row, even when two share a frame; the time in the row
        // is the frame's, not the requested one.
        for (; nextState < o.stateMs.size() && o.stateMs[nextState] <= t; ++nextState) std::cout << row << "\n";
        std::cout << std::flush;
      }

      // Includes the readback, the PNG or pipe write and the state row as well as the drawing.
      const double wallMs = CaptureWallMs() - wallStart;
      const uint64_t pipelines = pContext->GetCounters().PipelinesCreated - pipelinesBefore;
      // The first drawn frame is kept out of the window statistics, where its one-off pipeline
      // creation would distort the figures.
      if (llDone == 0) {
        bench.firstFrameMs = wallMs;
        bench.llFirstFramePipelines = pipelines;
      } else {
        captureWindowStats& s = bench.windows[WindowIndex(t)];
        s.wallMs.push_back(wallMs);
        s.cpuMs.push_back(CaptureThreadCpuMs() - cpuStart);
        s.llPipelines += pipelines;
        const gpu::ContextCounters& counters = pContext->GetCounters();
        s.passes.push_back(static_cast<double>(counters.RenderPasses - countersBefore.RenderPasses));
        s.inlinePasses.push_back(static_cast<double>(counters.InlinePasses - countersBefore.InlinePasses));
        s.handOvers.push_back(static_cast<double>(counters.HandOvers - countersBefore.HandOvers));
      }
      ++llDone;
      progress.Update(llDone, llDone == llDrawn);
    }
    bench.llFrames = llDone;
    bench.loopSeconds = (CaptureWallMs() - loopStart) / 1000.0;
    bench.heapAfterMb = CaptureHeapInUseMb();

    // Nobody joins an unfinished part: its ffmpeg is stopped (the destructor) and its file
    // removed below.
    const bool bUnfinished = iResult != kCaptureOk || g_bInterrupted || bOrphaned;
    // An interrupted or failed whole video is still finished, so ffmpeg can close the file with
    // the frames it has. The result is ignored then, because the run already ends with another
    // code.
    if (bVideo && !(bPart && bUnfinished)) {
      if (bUnfinished) {
        video.Finish(error);
      } else if (!video.Finish(error)) {
        Fail(error);
        iResult = kCaptureFailed;
      }
    }
  } catch (const sysException& e) {
    ShowExceptionMessageBox(e);
    iResult = kCaptureFailed;
  } catch (const std::exception& e) {
    // Anything else (out of memory) still ends with the temporary folder removed.
    Fail(e.what());
    iResult = kCaptureFailed;
  }

  // Asked again because the parent can go after the loop's last check, for instance while ffmpeg
  // is finishing.
  bOrphaned = bOrphaned || (bJobsPart && CaptureParentGone());
  if (bPart && bVideo && (iResult != kCaptureOk || g_bInterrupted || bOrphaned)) {
    std::error_code ec;
    std::filesystem::remove(plan.path, ec);
    // The parent that would have removed the other parts with their folder is gone.
    if (bOrphaned) RemoveOrphanedCaptureParts(plan.path);
  }
  // Takes precedence over a failure: a run that was interrupted returns 130 even if iResult was
  // already set.
  if (g_bInterrupted || bOrphaned) {
    Fail("interrupted");
    return kCaptureInterrupted;
  }
  if (o.bBench) std::cerr << bench.Report();
  // Counted to the end: the device's own release may still report.
  if (const uint64_t messages = gpu::ValidationMessagesReported(); messages > 0 && iResult == kCaptureOk) {
    Fail("the validation layer reported " + std::to_string(messages) + " message" + (messages == 1 ? "" : "s") +
         " (above)");
    iResult = kCaptureFailed;
  }
  return iResult;
}
