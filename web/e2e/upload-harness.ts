// The upload transport and the service client as one module that page tests import into a page.
export { serviceClient } from "../platform/service";
export { uploadBlobResumable, uploadFileResumable } from "../recording/upload";
