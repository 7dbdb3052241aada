// The notes workspace's pages of the route table, each loaded when first shown.
import { lazyPage } from "../platform/ui/lazy-page";

export const ActionsPage = lazyPage(() => import("./actions/ActionsPage"), "ActionsPage");
export const ChatPage = lazyPage(() => import("./chat/ChatPage"), "ChatPage");
export const NotesListPage = lazyPage(() => import("./list/NotesListPage"), "NotesListPage");
export const MemoriesPage = lazyPage(() => import("./memory/MemoriesPage"), "MemoriesPage");
export const NotePage = lazyPage(() => import("./note-page/NotePage"), "NotePage");
export const SharedNotePage = lazyPage(() => import("./shared/SharedNotePage"), "SharedNotePage");
export const SharedNotesPage = lazyPage(
  () => import("./shared/SharedNotesPage"),
  "SharedNotesPage",
);
export const TemplatesPage = lazyPage(() => import("./templates/TemplatesPage"), "TemplatesPage");
