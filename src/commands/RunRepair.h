#pragma once

#include <string>
#include <vector>

//! `digirec verify --repair`: puts right a run in segments that stopped without its end (a
//! crash, a power cut): its open segment's sidecar comes to describe every whole sample the
//! file holds, with their checksum read from the file, and the run's index lists that segment
//! closed, its totals, the stop reason "interrupted" and when it was put right. No sample is
//! touched. A last byte that is half a sample (its other half never reached the disk) is cut,
//! and said: the index counts whole samples, two bytes each. A compressed segment left open
//! has no seek table: its whole zstd frames are kept (each checked against its own content
//! checksum), what follows them (a frame cut short, a seek table half written) is cut, and the
//! table written after them; the lines say how many samples were kept and what was cut.
class RunRepair {
public:
    struct Result {
        bool failed = false;             //!< Something could not be put right
        std::vector<std::string> lines;  //!< What was done, or why not, in plain words
    };
    //! path: as verify takes it (the run's index, its capture path, or any segment).
    static Result Run(const std::string& path);
};
