// The one module through which pages reach the desktop host.
export { BridgeUnavailableError, type BridgeEvent, type UnlistenFn } from "./bridge";
export {
  currentWindowLabel,
  emit,
  emitTo,
  getName,
  getVersion,
  hasBridge,
  invoke,
  invokePlugin,
  listen,
  type CommandArgs,
} from "./commands";
export {
  AppWindow,
  createWebviewWindow,
  findWindow,
  getAllWindows,
  getCurrentWindow,
  windowByLabel,
  WINDOW_MOVED_EVENT,
  type Monitor,
  type Position,
  type Size,
  type WebviewWindowOptions,
} from "./windows";
export { DRAG_REGION_ATTRIBUTE, installDragRegions } from "./drag-region";
export {
  openFileDialog,
  saveFileDialog,
  type DialogFilter,
  type OpenDialogOptions,
  type SaveDialogOptions,
} from "./dialog";
