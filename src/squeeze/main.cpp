// SPDX-License-Identifier: GPL-3.0-or-later
// tollhaven-squeeze [OPTION ...] IN OUT [IN OUT ...]
// tollhaven-squeeze [OPTION ...]  (reads IN NUL OUT NUL pairs from its input
//                                  and answers each with a line "ok" or
//                                  "failed")
// Options:
//   --no-merge          keep copies of identical objects apart
//   --merge-seconds=N   time the merging may take per file (default 30)
//
// Rewrites each IN losslessly into OUT with qpdf: copies of the same font,
// image or other resource merged into one, objects packed into object
// streams and Flate streams compressed anew. Pages draw exactly as they did.
// It runs as a process of its own
// so that the program can end it when a hostile file makes it take too long,
// and so that running out of memory ends only this process. An OUT appears
// only when its rewrite is complete. Exits 0 when every rewrite succeeded.
#include "MergeDuplicates.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <sys/resource.h>

namespace {

// Enough for any sane document; a file that needs more is not worth it.
constexpr rlim_t kMemoryLimit = rlim_t(2) << 30;

struct Options
{
    bool merge = true;
    // Well inside the two minutes the program waits for a rewrite, so that a
    // huge file is still written with what was merged by then.
    std::chrono::seconds mergeTime{30};
};

bool rewrite(const std::string& in, const std::string& out, const Options& options)
{
    const std::string partial = out + ".part";
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(in.c_str());
        if (options.merge)
            MergeDuplicates(pdf, std::chrono::steady_clock::now() + options.mergeTime);
        QPDFWriter writer(pdf, partial.c_str());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_generalized);
        writer.setRecompressFlate(true);
        writer.write();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), error.what());
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), out.c_str()) == 0;
}

// Reads the options before the names; returns the index of the first name,
// or 0 when an option is not known.
int readOptions(int argc, char** argv, Options& options)
{
    constexpr const char* kSeconds = "--merge-seconds=";
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--no-merge") == 0) {
            options.merge = false;
        } else if (std::strncmp(argv[i], kSeconds, std::strlen(kSeconds)) == 0) {
            char* end = nullptr;
            const long seconds = std::strtol(argv[i] + std::strlen(kSeconds), &end, 10);
            if (*end != '\0' || seconds < 0)
                return 0;
            options.mergeTime = std::chrono::seconds(seconds);
        } else {
            return 0;
        }
    }
    return i;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int first = readOptions(argc, argv, options);
    if (first == 0 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: tollhaven-squeeze [--no-merge] [--merge-seconds=N] "
                             "[IN OUT ...]\n");
        return 2;
    }
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer reserves far more address space than this.
    const rlimit limit{kMemoryLimit, kMemoryLimit};
    setrlimit(RLIMIT_AS, &limit);
#endif
    if (first == argc) {
        // One process serves a whole run, so that no rewrite waits for a
        // process to start. Names are NUL-terminated: they may hold anything
        // else.
        std::string in;
        std::string out;
        while (std::getline(std::cin, in, '\0') && std::getline(std::cin, out, '\0')) {
            std::cout << (rewrite(in, out, options) ? "ok" : "failed") << std::endl;
        }
        return 0;
    }
    bool allDone = true;
    for (int i = first; i + 1 < argc; i += 2)
        allDone = rewrite(argv[i], argv[i + 1], options) && allDone;
    return allDone ? 0 : 1;
}
