// The streaming session, its native PCM source and the service client as one module that page
// scripts of the stand-in build import, with the report those scripts send.
export { serviceClient } from "../platform/service";
export { BackendPcmAudioSource, streamingSessionFactory } from "../recording/streaming";
export { report } from "./upload-harness";
