/*
 * Turns an output kind into the sink that writes it, through one constant table whose rows carry a
 * factory each. A caller gets a row by number or by name, then calls its `make`, which copies what
 * that format uses from the request into a Renderer. Rows are static, so pointers and references
 * to them stay valid.
 */
#include "host/render/registry.h"

#include "host/render/html/html_renderer.h"
#include "host/render/odt_writer.h"
#include "host/render/rtf_renderer.h"
#include "host/render/text_renderer.h"
#include "host/render/trace_renderer.h"

namespace mwp1::host {
namespace {

// The trace needs no rendering: every call reaches the trace writer before the sink.
class NoSink : public DocumentSink {};

// The pictures of a document, to a sink that the caller keeps.
class PicturesOnly : public DocumentSink {
public:
    explicit PicturesOnly(DocumentSink &to) : to_(to) {}
    void OnPicture(const PictureInfo &info, const uint8_t *data, size_t size) override {
        to_.OnPicture(info, data, size);
    }
    // Events other than pictures fall to DocumentSink's own handlers.
    bool LaysOutFormatting() const override { return false; }

private:
    // Not owned: the caller's sink must outlive this one.
    DocumentSink &to_;
};

bool MakeText(const SinkRequest &request, Renderer &r) {
    r.sink = MakeTextRenderer(*request.out);
    return true;
}

bool MakeHtml(const SinkRequest &request, Renderer &r) {
    HtmlOptions html;
    html.title = request.title;
    html.meta = request.meta;
    r.sink = MakeHtmlRenderer(*request.out, html);
    return true;
}

bool MakeTrace(const SinkRequest &request, Renderer &r) {
    r.observer = MakeTraceWriter(*request.out);
    r.sink = std::make_unique<NoSink>();
    return true;
}

bool MakeRtf(const SinkRequest &request, Renderer &r) {
    RtfOptions rtf;
    rtf.title = request.title;
    r.sink = MakeRtfRenderer(*request.out, rtf);
    return true;
}

bool MakeOdt(const SinkRequest &request, Renderer &r) {
#if MWP1_HAVE_ODT
    OdtOptions odt;
    odt.title = request.title;
    odt.meta = request.meta;
    odt.deflateLevel = request.deflateLevel;
    // The writer fills `r.failure` when the document ends, so `r` must stay where it is until
    // then.
    r.sink = MakeOdtWriter(*request.out, odt, &r.failure, request.progress);
    return true;
#else
    (void)request;
    (void)r;
    // The "odt" row stays in the table in such a build, so a lookup by name still succeeds and
    // only `make` reports the lack.
    return false;
#endif
}

bool MakePictures(const SinkRequest &request, Renderer &r) {
    // The one factory that leaves `request.out` unread.
    if (!request.pictureSink) return false;
    r.sink = std::make_unique<PicturesOnly>(*request.pictureSink);
    return true;
}

// In the order of OutputKind.
constexpr OutputKindRow kKinds[] = {
    {OutputKind::kText, "text", ".txt", false, "", MakeText},
    {OutputKind::kHtml, "html", ".html", false, "Document", MakeHtml},
    {OutputKind::kTrace, "trace", ".jsonl", false, "", MakeTrace},
    {OutputKind::kRtf, "rtf", ".rtf", false, "", MakeRtf},
    {OutputKind::kOdt, "odt", ".odt", true, "", MakeOdt},
    {OutputKind::kPictures, "pictures", "", true, "", MakePictures},
};

// Compares each row's kind with its index while compiling: kRtf is 3, so "rtf" must be row 3.
constexpr bool InKindOrder() {
    for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
        if (static_cast<size_t>(kKinds[i].kind) != i) return false;
    }
    return true;
}
static_assert(InKindOrder(), "OutputKindOf finds a row by its kind's number");

}  // namespace

const OutputKindRow *OutputKinds(size_t *count) {
    *count = sizeof kKinds / sizeof kKinds[0];
    return kKinds;
}

// Indexes without a bounds check, so `kind` must have a row.
const OutputKindRow &OutputKindOf(OutputKind kind) { return kKinds[static_cast<size_t>(kind)]; }

// The match is exact, case included: "html" finds its row, "HTML" gives null.
const OutputKindRow *FindOutputKind(const std::string &name) {
    for (const OutputKindRow &row : kKinds) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

}  // namespace mwp1::host
