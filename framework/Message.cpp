#include "Message.h"

#include "Log.h"
#include "String.h"

namespace {

bool messagesToLogOnly;

}

void ShowMessage(unsigned textId, ...)
{
    CString format, text;
    format.LoadText(textId);
    va_list args;
    va_start(args, textId);
    text.FormatV(format, args);
    va_end(args);
    ShowMessageText(text);
}

void ShowMessageText(const char* text)
{
    if (IsLogOpen()) {
        CString line(text);
        char* at = line.GetBuffer(line.GetLength());
        for (; at && *at; ++at)
            if (*at == '\r' || *at == '\n')
                *at = ' ';
        line.ReleaseBuffer();
        LogLine("message: %s", line.GetString());
    }
    if (!messagesToLogOnly)
        ShowMessageBox(text);
}

void SetMessagesToLogOnly(bool logOnly) { messagesToLogOnly = logOnly; }
