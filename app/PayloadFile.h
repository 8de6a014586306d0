// A payload resource written into the temporary folder for a route.
#pragma once

enum PayloadFileResult { PAYLOAD_FILE_WRITTEN, PAYLOAD_FILE_NOT_CARRIED, PAYLOAD_FILE_FAILED };

// Writes resource id to path (WritePayloadResource). A file that cannot be
// created or written is reported, naming it and the system's reason; a
// resource that is not carried (or an unfilled branding block) is not.
PayloadFileResult WritePayloadFile(int id, const char* path);
