// Writes the reports of the hand-made plans into a folder, for the browser check and for a person
// to look at: report.html (the sample), report-crowded.html, report-many.html, report-short.html,
// report-dust.html, report-job.html (three sizes).
#include <cstdio>
#include <exception>
#include <filesystem>

#include "report/plan_fixtures.h"
#include "report/plan_report.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using namespace rebarcut;
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        const char* date = "2026-01-02";
        write_plan_report(single_size_job(testing::sample_plan()), folder / "report.html",
                          "report.html", date, "DATA");
        write_plan_report(single_size_job(testing::crowded_plan()), folder / "report-crowded.html",
                          "report-crowded.html", date, "DATA");
        write_plan_report(single_size_job(testing::many_patterns_plan()),
                          folder / "report-many.html", "report-many.html", date, "DATA");
        write_plan_report(single_size_job(testing::short_pieces_plan()),
                          folder / "report-short.html", "report-short.html", date, "DATA");
        write_plan_report(single_size_job(testing::dust_plan()), folder / "report-dust.html",
                          "report-dust.html", date, "DATA");
        write_plan_report(testing::three_size_job(), folder / "report-job.html", "report-job.html",
                          date, "工地 A 棟");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "report_fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
