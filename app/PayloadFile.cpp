#include "PayloadFile.h"

#include "Log.h"
#include "Message.h"
#include "Resource.h"
#include "Texts.h"

PayloadFileResult WritePayloadFile(int id, const char* path)
{
    FileError error;
    if (WritePayloadResource(id, path, &error)) {
        LogLine("wrote data resource %d to %s", id, path);
        return PAYLOAD_FILE_WRITTEN;
    }
    if (!error) {
        LogLine("data resource %d: not carried", id);
        return PAYLOAD_FILE_NOT_CARRIED;
    }
    ShowMessage(IDS_WRITE_FAILED, path, SystemErrorText(error).GetString());
    return PAYLOAD_FILE_FAILED;
}
