// The upload transport, the upload formats and the service client as one module that page tests
// import into a page (Chromium tests, and the stand-in build's page scripts).
export { serviceClient } from "../platform/service";
export { uploadBlobResumable, uploadFileResumable } from "../recording/upload";
export { compressForUpload, mimeForPath } from "../recording/upload-formats";
