#pragma once
// What this header held has files of its own: the run's Failure (failure.h), the byte streams
// (byte_streams.h), the tar reader (tar_reader.h), gzip (gzip_stream.h). It stays only while
// src/unpacker/win_files.h includes it for Failure.
#include "failure.h"
