/*
 * Writes FormParts as a multipart/form-data body: each part starts with "--" and the boundary, and
 * BuildMultipartBody ends the body with the boundary followed by two dashes.
 */
#include "services/report/form_parts.h"

namespace report {

void AppendFormPart(std::string& body, const std::string& boundary, const FormPart& part) {
  body += "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"" + part.name + "\"";
  if (!part.fileName.empty()) body += "; filename=\"" + part.fileName + "\"";
  body += "\r\n";
  if (!part.contentType.empty()) body += "Content-Type: " + part.contentType + "\r\n";
  body += "\r\n";
  // The file name, not the content type, decides whether value or data is written.
  if (part.fileName.empty()) {
    body += part.value;
  } else {
    body.append(part.data.begin(), part.data.end());
  }
  body += "\r\n";
}

std::string BuildMultipartBody(const std::vector<FormPart>& parts, const std::string& boundary) {
  std::string body;
  for (const FormPart& part : parts) AppendFormPart(body, boundary, part);
  body += "--" + boundary + "--\r\n";
  return body;
}

}  // namespace report
