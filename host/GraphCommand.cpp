/*
 * Draws one result of a session with a report template, prints a line describing the report and
 * writes the graph as PNG, JPEG or both. The command line is checked in full before the session is
 * opened, so a bad argument costs no session work. Control then runs one way: session, result,
 * report, images, save. Each failure leaves at once through Fail with a message on stderr and an
 * exit code, so the save is reached only after every requested image was written.
 */
#include <cstdio>

#include "CommandArgs.h"
#include "CommandUsage.h"
#include "IniFiles.h"
#include "OutputFolder.h"
#include "RoadCommands.h"
#include "SessionClient.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr int ExitDone = 0, ExitBadInput = 2, ExitFailed = 3;
const std::string kUsage = CommandUsage("graph");

int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "sba graph: %s\n", text.c_str());
    return code;
}

// Splits at the first "x", so "780x480" gives 780 and 480, and a second "x" stays in the height's
// text. Zero passes, negative numbers do not. On false, width may already be changed.
bool ParseSize(const std::string& text, int32_t& width, int32_t& height) {
    const size_t x = text.find('x');
    return x != std::string::npos && TryStrToInt(text.substr(0, x), width) &&
           TryStrToInt(text.substr(x + 1), height) && width >= 0 && height >= 0;
}

// The name the image method writes: Name when it holds the extension, else Name + extension.
std::string WrittenName(const std::string& name, const std::string& extension) {
    // The extension counts anywhere in the name and by exact case: "a.png.old" stays as it is,
    // "a.PNG" becomes "a.PNG.png".
    return name.find(extension) != std::string::npos ? name : name + extension;
}

// Why the template gave no graph: its definition names no data at all, or the session has none of
// the data it names.
std::string NoDataText(const std::string& templateName) {
    const std::string file = GetDataPath() + templateName + ".def";
    if (TMemIniFile(file).ReadString("BasicInfo", "EventName", "").empty())
        return "EventName not defined in " + file + ": the definition names no data";
    return "no data for " + templateName;
}

}  // namespace

int GraphCommand(const std::vector<std::string>& args) {
    const TCommandArgs a = ParseCommandArgs(args, 2, {"result", "png", "jpeg", "size", "legend"});
    if (!a.Error.empty()) return Fail(ExitBadInput, a.Error + "\n" + kUsage);
    int32_t index = 0, width = 0, height = 0, legend = 1;
    if (!TryStrToInt(a.Get("result", "0"), index) || index < 0)
        return Fail(ExitBadInput, "--result takes a result index from 0");
    // Without --size both stay 0, and the image methods get 0 x 0.
    if (a.Has("size") && !ParseSize(a.Get("size"), width, height))
        return Fail(ExitBadInput, "--size takes <width>x<height>, such as 780x480");
    const std::string legendText = a.Get("legend", "1");
    if (legendText != "0" && legendText != "1") return Fail(ExitBadInput, "--legend takes 0 or 1");
    legend = legendText == "1" ? 1 : 0;
    // Both targets are checked before either is written, so a bad JPEG path is refused before a
    // PNG exists.
    for (const char* option : {"png", "jpeg"}) {
        if (!a.Has(option)) continue;
        if (a.Get(option).empty()) return Fail(ExitBadInput, std::string("--") + option + " needs a file");
        if (const TOutputFolderFault fault = OutputFolderFault(a.Get(option)); fault.Code != 0)
            return Fail(fault.Code, "the image " + a.Get(option) + " cannot be written: " + fault.Text);
    }
    const std::string folder = SessionFolderArg(a.Positional[0]);
    const std::string templateName = a.Positional[1];

    TSessionClient client;
    if (const int code = client.CreateAndOpen(folder, "graph", "saves into it"); code != ExitDone)
        return Fail(code, client.Error);
    int32_t results = 0;
    HRESULT hr = client.Results->GetSba_ResultCount(&results);
    if (FAILED(hr)) return Fail(ExitFailed, CallFailure("GetSba_ResultCount", hr));
    if (index >= results) return Fail(ExitBadInput, "the session has no result " + std::to_string(index));
    TComPtr<IDispatch> item;
    hr = client.Results->GetSba_Result(index, item.PutOut());
    TComPtr<ISba_Result> result = SUCCEEDED(hr) ? item.As<ISba_Result>() : nullptr;
    // When the call succeeded but gave no usable result, hr holds a success code, so E_NOINTERFACE
    // is reported instead.
    if (!result) return Fail(ExitFailed, CallFailure("GetSba_Result", FAILED(hr) ? hr : E_NOINTERFACE));

    // The variable is reused for the report; result keeps its own reference.
    item = nullptr;
    hr = client.Reports->CreateSba_Report(result.Get(), WideString(templateName).Get(), item.PutOut());
    if (FAILED(hr)) return Fail(ExitFailed, CallFailure("CreateSba_Report", hr));
    TComPtr<ISba_Report> report = item.As<ISba_Report>();
    // The call itself succeeded here, so the reason is looked up in the template's definition
    // instead of hr.
    if (!report) return Fail(ExitFailed, NoDataText(templateName));
    std::string line;
    if (!client.DescribeReport(*report, line)) return Fail(ExitFailed, client.Error);
    std::printf("%s\n", line.c_str());

    // A further format needs a row here, its option in the ParseCommandArgs list and in the folder
    // check above.
    struct TImage {
        const char* option;
        const char* extension;
        HRESULT (ISba_Report::*method)(BSTR, int32_t, int32_t, int32_t, HRESULT*);
        const char* name;
    } const images[] = {{"png", ".png", &ISba_Report::GetGraphAsPng, "GetGraphAsPng"},
                        {"jpeg", ".jpeg", &ISba_Report::GetGraphAsJPEG, "GetGraphAsJPEG"}};
    for (const TImage& image : images) {
        if (!a.Has(image.option)) continue;
        const std::string file = a.Get(image.option);
        HRESULT written = S_OK;
        // Two outcomes come back: hr for the call, written for the image file.
        hr = ((*report).*image.method)(WideString(file).Get(), width, height, legend, &written);
        if (FAILED(hr)) return Fail(ExitFailed, CallFailure(image.name, hr));
        if (FAILED(written)) return Fail(ExitFailed, CallFailure(std::string(image.name) + " of " + file, written));
        std::printf("wrote %s\n", WrittenName(file, image.extension).c_str());
    }

    std::string answer;
    // False means the call failed, with the reason in client.Error; a non-empty answer is a
    // refusal to save.
    if (!client.SaveSession(folder, answer)) return Fail(ExitFailed, client.Error);
    if (!answer.empty()) return Fail(ExitFailed, answer + ": " + folder);
    return ExitDone;
}

}  // namespace sba
