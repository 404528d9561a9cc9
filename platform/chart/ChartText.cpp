/*
 * Measures and draws chart text with Pango on Cairo. Setup builds one font map and one measuring
 * context on first use, which later calls share; MakeLayout turns a text and a font into a layout,
 * which ChartTextExtent measures and DrawChartText paints. Both use the same font options, so that
 * a drawn text fits the room measured for it.
 */
#include "ChartText.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/stat.h>

#include <mutex>

#include "SysUtils.h"

namespace sba {

namespace {

const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";
const char* const kFontFiles[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",  "DejaVuSansMono.ttf",
                                  "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};

struct TTextSetup {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;  // for measuring
};

// The font map and context last as long as the process; callers borrow them and must not release
// them.
TTextSetup& Setup() {
    static TTextSetup setup;
    static std::once_flag once;
    std::call_once(once, [] {
        FcConfig* config = FcConfigCreate();
        for (const char* file : kFontFiles) {
            const std::string path = std::string(kFontDir) + file;
            struct stat st;
            if (stat(path.c_str(), &st) == 0) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
        }
        setup.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(setup.fontMap), config);
        // The font map holds its own reference to the configuration, so this drops only the local
        // one.
        FcConfigDestroy(config);
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(setup.fontMap), 96);
        setup.context = pango_font_map_create_context(setup.fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(setup.context, options);
        cairo_font_options_destroy(options);
    });
    return setup;
}

PangoFontDescription* Describe(const TFont& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, MappedFontFamily(font.Name).c_str());
    // Absolute sizes are pixels times PANGO_SCALE (1024): 19 px gives 19456, and the 96 dpi set on
    // the font map plays no part.
    pango_font_description_set_absolute_size(d, FontPixelHeight(font) * PANGO_SCALE);
    pango_font_description_set_weight(d, (font.Style & fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, (font.Style & fsItalic) ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    return d;
}

PangoLayout* MakeLayout(PangoContext* context, const std::string& text, const TFont& font) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* d = Describe(font);
    pango_layout_set_font_description(layout, d);
    // The layout keeps its own copy of the description. The layout itself belongs to the caller,
    // who releases it with g_object_unref.
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

// part must be in upper case, as only s is converted.
bool Contains(const std::string& s, const char* part) { return UpperCase(s).find(part) != std::string::npos; }

class TPangoTextMetrics : public TTextMetrics {
public:
    int TextWidth(const std::string& text, const TFont& font) const override { return ChartTextExtent(text, font).Width; }
    int TextHeight(const std::string& text, const TFont& font) const override { return ChartTextExtent(text, font).Height; }
};

}  // namespace

int FontPixelHeight(const TFont& font) { return font.PixelHeight() > 0 ? font.PixelHeight() : 11; }

std::string MappedFontFamily(const std::string& name) {
    // The order decides: "Courier New" stops at this test; "MS Sans Serif" holds both SERIF and
    // SANS, so it fails the next one and ends at DejaVu Sans, while "MS Serif" gets DejaVu Serif.
    if (Contains(name, "MONO") || Contains(name, "COURIER")) return "DejaVu Sans Mono";
    if (Contains(name, "SERIF") && !Contains(name, "SANS")) return "DejaVu Serif";
    if (Contains(name, "TIMES") || Contains(name, "GEORGIA")) return "DejaVu Serif";
    return "DejaVu Sans";
}

std::string ResolvedFontFamily(const TFont& font) {
    TTextSetup& s = Setup();
    PangoFontDescription* d = Describe(font);
    PangoFont* f = pango_font_map_load_font(s.fontMap, s.context, d);
    pango_font_description_free(d);
    if (!f) return "";
    PangoFontDescription* got = pango_font_describe(f);
    std::string family = pango_font_description_get_family(got) ? pango_font_description_get_family(got) : "";
    pango_font_description_free(got);
    g_object_unref(f);
    return family;
}

TTextExtent ChartTextExtent(const std::string& text, const TFont& font) {
    // Pango gives even an empty layout the height of a line, so an empty text is answered here.
    if (text.empty()) return {0, 0};
    PangoLayout* layout = MakeLayout(Setup().context, text, font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return {w, h};
}

void DrawChartText(cairo_t* cr, const std::string& text, const TFont& font, double x, double y, int angle) {
    if (text.empty()) return;
    TTextSetup& s = Setup();
    // A separate context, because pango_cairo_update_context fits it to the state of cr; the
    // shared one stays as set up for measuring.
    PangoContext* context = pango_font_map_create_context(s.fontMap);
    pango_cairo_context_set_font_options(context, pango_cairo_context_get_font_options(s.context));
    pango_cairo_update_context(cr, context);
    PangoLayout* layout = MakeLayout(context, text, font);
    const TColor rgb = ColorToRGB(font.Color);
    cairo_save(cr);
    // Red is the low byte: 0x0080FF gives red 1, green about 0.5 and blue 0.
    cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
    if (angle == 90) {
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        // Turned text runs upwards, so its origin moves down by the width: at (10, 20) with width
        // 50 it starts at (10, 70) and ends at (10, 20), its height extending to the right. The
        // move must precede the turn, or it would follow the turned axes.
        cairo_translate(cr, x, y + w);
        cairo_rotate(cr, -G_PI / 2);
    } else {
        cairo_translate(cr, x, y);
    }
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    g_object_unref(context);
}

void InstallChartTextMetrics() {
    // The metrics object holds no state; Pango is set up at the first measurement.
    SetTextMetrics(std::make_shared<TPangoTextMetrics>());
}

}  // namespace sba
