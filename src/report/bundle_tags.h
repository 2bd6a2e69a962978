#pragma once

// Bundle tags, TAGS.HTML: the cut pieces go to site in bundles, each one mark of one lot, one
// size and one length, no heavier and no larger than a crane and a crew handle; each bundle
// carries a tag with what is in it and a QR code of the same, scanned where it is delivered.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "order/job_settings.h"
#include "plan/bar_mass.h"
#include "plan/job.h"
#include "report/page_limits.h"
#include "report/text_sink.h"

namespace rebarcut {

/// How the pieces are bundled. The defaults, 100 pieces and 2000 kg, are what a crew ties and a
/// site's tower crane lifts at once.
struct BundleLimits {
    std::int64_t max_pieces = 100;  ///< pieces in a bundle at most
    /// kg a bundle weighs at most (a size without a unit mass is bundled by count alone)
    Mass max_kg{2000, 0};
};

/// --bundle-max-kg and PLAN.INI's bundle-max-kg: kg above 0 and below 10^6, at most 3 decimals.
std::optional<Mass> parse_bundle_kg(std::string_view text);

/// The two print forms of TAGS.HTML.
enum class TagForm {
    a4_8,   ///< A4 sheets of 2 x 4 tags (105 x 74 mm), cut lines between them
    a4_10,  ///< A4 sheets of 2 x 5 tags (105 x 59 mm), cut lines between them
    label,  ///< one tag per page of 100 x 70 mm, for a label printer
};

/// The form named as the command line and PLAN.INI write it ("a4-8", "a4-10", "label").
std::optional<TagForm> tag_form_of(std::string_view name);

/// One bundle and its tag.
struct BundleTag {
    std::string size;  ///< as the job names it; empty when the order names none
    std::string lot;   ///< the order row's row group; empty when none
    std::string mark;
    std::string length;  ///< plain decimal, in the order's unit (mm)
    std::string shape;   ///< the order's shape cell, when it has a shape column
    std::int64_t pieces = 0;
    std::string kg;  ///< the bundle's weight in kg (two decimals); empty without a unit mass
    std::size_t number = 0;  ///< 1-based, of `of` bundles of this mark, lot, size and length
    std::size_t of = 0;
};

/// The bundles of the pieces the job cuts, lot by lot in the order the lots first appear, then
/// size by size: each (lot, mark, length, shape) of the order rows in the order they first
/// appear (rows alike added up), split into as few bundles as the limits
/// allow (a piece heavier than max_kg is a bundle of its own), their pieces as even as can be
/// (the first ones one more).
std::vector<BundleTag> bundle_tags(const JobPlan& job, const BundleLimits& limits);
/// The same, or nothing once out_of_time says so (asked every 4096 order rows).
std::optional<std::vector<BundleTag>> bundle_tags(const JobPlan& job, const BundleLimits& limits,
                                                  const std::function<bool()>& out_of_time);

/// The text the tag's QR code holds: its fields on one line (工程 …；樓層 …；編號 …；號數 …；
/// 長度 …；形狀 …；支數 …；重量 … kg；第 N/M 捆), fields the tag lacks left out.
std::string tag_code_text(const BundleTag& tag, std::string_view title);

/// TAGS.HTML: one self-contained page (inline CSS, each QR code an inline SVG, no script, nothing
/// fetched) with a tag per bundle in the print form, titled by the job's title; given to put in
/// pieces of about a megabyte. The QR codes are made on threads, a block of tags at a time;
/// between blocks a stop throws RunError stopped, and past limits' deadline the page ends after
/// the tags made so far with a line naming the first tag left out and how many are
/// (page_limits.h). Returns whether it did.
bool write_bundle_tags_html(const std::vector<BundleTag>& tags, std::string_view title,
                            std::string_view date, TagForm form, const TextSink& put,
                            const PageLimits& limits = {});

/// TAGS.HTML when the time ran out before the bundles were made: its head and a line saying so.
void write_no_tags_in_time_html(std::string_view title, std::string_view date, TagForm form,
                                const TextSink& put);

/// The QR code of text (UTF-8, error correction level M) as an SVG of `size_mm` millimetres,
/// with its quiet zone of four modules: one path of the dark modules.
std::string qr_code_svg(std::string_view text, double size_mm);

}  // namespace rebarcut
