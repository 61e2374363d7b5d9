#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"

struct sqlite3;

/// What the durable local logs (events, revenue and ad decision records) share to send their
/// rows in batches: the POST, the back-off between failed tries, and the marking of sent rows.

/// Blocking POST used by a log's worker: returns true on a 2xx answer, else fills error.
using RecordUploader = std::function<bool(const std::string& url, const std::string& body, std::string& error)>;

/// The uploader of a real run: a JSON POST with a 20 s timeout, ended early once abort is set.
RecordUploader JsonPostUploader(std::shared_ptr<const std::atomic<bool>> abort = {});

/// The wait after one more failed try: the first delay, then doubled up to the longest.
double NextRetryDelay(double current, double firstRetrySeconds, double maxRetrySeconds);

/// Runs a one-parameter update ("... WHERE id = ?1") for each sent row's id, all in one
/// transaction; a failed BEGIN or COMMIT is logged under logName.
void MarkRowsUploaded(sqlite3* db, const char* updateSql, const std::vector<int64_t>& ids, const char* logName);

/// Opens a log's file read-only for printing it; the error names the file, or says there is no
/// log yet (missingText) when the file does not exist.
fw::Result<sqlite3*> OpenLogReadOnly(const std::string& databasePath, const char* missingText);
