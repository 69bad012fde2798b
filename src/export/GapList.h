#pragma once

#include <cstdint>
#include <vector>

#include "description/RunRecord.h"
#include "export/SampleGap.h"

//! Where a run's failed frames left time without samples, as an export of samples first to
//! end - 1 of the capture file sees it. Each failed frame is missing samplesPerFrame samples at
//! its atSample; frames that failed one after another make one gap.
//!
//! A gap between two exported samples belongs to the export. One at its start belongs to it
//! only where that is the capture's own start (the run's first frames failed): exporting part
//! of a capture starts with a sample. None lies after the capture's last sample: the export
//! never reaches past the file's end.
class GapList {
public:
    //! The gaps, positioned by the exported samples before each, ascending. notKept: the
    //! segments of a run that were let go within the export, positioned as the result
    //! (CaptureReader::NotKeptWithin); each is a gap of its own.
    static std::vector<SampleGap> Within(const RunRecord& record, uint64_t first, uint64_t end,
                                         uint64_t captureSamples,
                                         const std::vector<SampleGap>& notKept = {});
    //! Failed frames that the record counts but does not place (it keeps the first NotesKept)
    //! and that may lie within the export: they come after every frame it places.
    static uint64_t Unplaced(const RunRecord& record, uint64_t end);
};
