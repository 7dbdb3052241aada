// Every dialog and drawer of the note page, each mounted only while open (the action item dialog
// stays mounted and shows nothing without an item).
import { Check } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import type { Task } from "../actions/task-model";
import { TaskDetailDialog } from "../actions/TaskDetailDialog";
import { ShareDialog } from "../sharing/ShareDialog";
import { sortTemplatesForDisplay } from "../templates/template-model";
import { toggleDefaultTemplate, toggleTemplateStar } from "../templates/template-service";
import { SummaryEditorDrawer } from "./SummaryEditorDrawer";
import { TemplateDetailsDrawer } from "./TemplateDetailsDrawer";
import { TemplateDrawer } from "./TemplateDrawer";
import type { LinkedMeeting } from "./use-linked-meeting";
import type { NoteMenuState } from "./use-note-menu";
import type { NotePageState } from "./use-note-page";
import type { SummaryActions } from "./use-summary-actions";

export interface NoteDialogsProps {
  page: NotePageState;
  actions: SummaryActions;
  menu: NoteMenuState;
  linked: LinkedMeeting;
  shownTask: Task | null;
  onCloseTask: () => void;
}

export function NoteDialogs({
  page,
  actions,
  menu,
  linked,
  shownTask,
  onCloseTask,
}: NoteDialogsProps) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const userId = user?.id ?? "";
  const { prefs, setPrefs, taskList } = page;
  const deleting = actions.deleting;
  return (
    <>
      {actions.drawerOpen && (
        <TemplateDrawer
          userId={userId}
          templates={sortTemplatesForDisplay(page.templates, prefs)}
          defaultTemplateId={prefs.defaultTemplateId}
          starredIds={prefs.starredIds}
          selectedTemplate={actions.drawerTemplate}
          onSelectTemplate={actions.setDrawerTemplate}
          onGenerate={(id) => void actions.generateSummaryWithTemplate(id)}
          onToggleStar={(id) => void toggleTemplateStar(userId, prefs, id, setPrefs)}
          onSetDefault={(id) => void toggleDefaultTemplate(userId, prefs, id, setPrefs)}
          onTemplateCreated={(template) => page.setTemplates((list) => [...list, template])}
          onClose={actions.closeDrawer}
        />
      )}
      {actions.editing && (
        <SummaryEditorDrawer
          summary={actions.editing}
          saving={actions.saving}
          error={actions.saveError}
          onSave={(title, markdown) => void actions.saveSummaryEdit(title, markdown)}
          onClose={actions.closeEditor}
        />
      )}
      {actions.detailsTemplate && (
        <TemplateDetailsDrawer
          template={actions.detailsTemplate}
          isDefault={prefs.defaultTemplateId === actions.detailsTemplate.id}
          isStarred={prefs.starredIds.includes(actions.detailsTemplate.id)}
          onClose={actions.closeDetails}
        />
      )}
      <ConfirmDialog
        open={deleting !== null}
        title={t("Delete Summary")}
        message={t('Delete "{{name}}"? This cannot be undone.', {
          name: deleting?.summary_templates?.name ?? t("this summary"),
        })}
        confirmLabel={t("Delete")}
        onConfirm={() => void actions.confirmDelete()}
        onCancel={actions.cancelDelete}
      />
      <ConfirmDialog
        open={menu.askRetranscribe}
        variant="default"
        title={t("Retranscribe this note?")}
        message={t(
          "We'll re-run transcription on the original recording. The current transcript and summary will be replaced. This uses your transcription minutes.",
        )}
        confirmLabel={t("Retranscribe")}
        onConfirm={() => {
          menu.setAskRetranscribe(false);
          void page.retranscribe();
        }}
        onCancel={() => menu.setAskRetranscribe(false)}
      />
      <ConfirmDialog
        open={menu.askDelete}
        title={t("Delete Note")}
        message={t("Are you sure you want to delete this note? This action cannot be undone.")}
        confirmLabel={t("Delete")}
        onConfirm={() => void menu.confirmDelete()}
        onCancel={() => menu.setAskDelete(false)}
      />
      <ConfirmDialog
        open={linked.askShare}
        variant="default"
        title={t("Share with attendees?")}
        confirmLabel={t("Share Note")}
        cancelLabel={t("Not Now")}
        onConfirm={() => {
          linked.setAskShare(false);
          menu.openShare(true);
        }}
        onCancel={() => linked.setAskShare(false)}
      />
      {menu.share && (
        <ShareDialog
          noteId={page.id}
          attendees={linked.meeting?.attendees ?? []}
          prefillAttendees={menu.share.prefill}
          onMeetingLinked={(event) =>
            linked.setMeeting({ ...event, attendees: event.attendees ?? [] })
          }
          onClose={menu.closeShare}
          onLinkCopied={menu.showLinkCopied}
        />
      )}
      {menu.linkCopied && (
        <div
          role="status"
          className="fixed bottom-6 left-1/2 z-[110] flex -translate-x-1/2 items-center gap-2 rounded-full bg-gray-900 px-4 py-2 text-sm text-white shadow-lg"
        >
          <Check size={16} aria-hidden="true" />
          {t("Link copied to clipboard")}
        </div>
      )}
      {menu.syncChooser}
      <TaskDetailDialog
        task={shownTask}
        onClose={onCloseTask}
        onComplete={taskList.completeTask}
        onUncomplete={taskList.reopenTask}
        onDismiss={taskList.dismissTask}
        onUpdateDueDate={taskList.updateTaskDueDate}
      />
    </>
  );
}
