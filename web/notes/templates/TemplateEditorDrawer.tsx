// The side drawer of the templates page: one template to read (with default, star, edit and
// delete), or the form that creates or edits a template. The page owns every value.
import {
  ArrowLeft,
  LayoutTemplate,
  LoaderCircle,
  Pencil,
  Save,
  Sparkles,
  Trash2,
  User,
  X,
} from "lucide-react";
import { useTranslation } from "react-i18next";
import { buttonClass, iconButtonClass } from "../../platform/ui/classes";
import { DrawerHeader, SideDrawer } from "../../platform/ui/SideDrawer";
import {
  createdDate,
  TemplateContent,
  TemplateHeading,
  TemplatePreferenceButtons,
} from "./TemplateBody";
import { TemplateForm } from "./TemplateForm";
import {
  categoryLabel,
  templateIcon,
  type SummaryTemplate,
  type TemplateFormFields,
} from "./template-model";
import type { DrawerMode } from "./use-templates-page";

export interface TemplateEditorDrawerProps {
  template: SummaryTemplate | null;
  mode: DrawerMode;
  isOwn: boolean;
  isDefault: boolean;
  isStarred: boolean;
  fields: TemplateFormFields;
  onFieldsChange: (fields: TemplateFormFields) => void;
  saving: boolean;
  onSave: () => void;
  onClose: () => void;
  onEdit: () => void;
  onBackToView: () => void;
  onDelete?: () => void;
  onToggleStar?: () => void;
  onSetDefault?: () => void;
}

export function TemplateEditorDrawer(props: TemplateEditorDrawerProps) {
  const { t } = useTranslation();
  const { template, mode, onClose, onBackToView } = props;
  const editingOwn = mode === "edit" && template !== null;
  const leaveForm = editingOwn ? onBackToView : onClose;
  const title =
    mode === "create" ? t("New Template") : mode === "edit" ? t("Edit Template") : template?.name;
  const form = mode === "create" || mode === "edit";

  return (
    <SideDrawer label={title ?? ""} onBackdrop={onClose} onEscape={leaveForm}>
      <DrawerHeader>
        {editingOwn && (
          <button
            type="button"
            aria-label={t("Back")}
            className={iconButtonClass()}
            onClick={onBackToView}
          >
            <ArrowLeft size={18} aria-hidden="true" />
          </button>
        )}
        <TemplateHeading
          icon={template ? templateIcon(template) : LayoutTemplate}
          title={title ?? ""}
          category={mode === "view" ? template?.category : undefined}
        />
        <button
          type="button"
          aria-label={t("Close")}
          className={iconButtonClass()}
          onClick={onClose}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </DrawerHeader>
      {mode === "view" && template && <ViewActions {...props} />}
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-4">
        {form ? (
          <TemplateForm fields={props.fields} onChange={props.onFieldsChange} />
        ) : (
          template && <TemplateView template={template} />
        )}
      </div>
      {form && (
        <footer className="flex justify-end gap-2 border-t border-border px-4 py-3">
          <button
            type="button"
            className={buttonClass({ variant: "ghost", size: "sm" })}
            onClick={leaveForm}
          >
            {t("Cancel")}
          </button>
          <button
            type="button"
            className={buttonClass({ size: "sm" })}
            disabled={props.saving || props.fields.name.trim() === ""}
            onClick={props.onSave}
          >
            {props.saving ? (
              <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
            ) : (
              <Save size={16} aria-hidden="true" />
            )}
            {mode === "create" ? t("Create") : t("Save")}
          </button>
        </footer>
      )}
    </SideDrawer>
  );
}

function ViewActions({
  isOwn,
  isDefault,
  isStarred,
  onSetDefault,
  onToggleStar,
  onEdit,
  onDelete,
}: TemplateEditorDrawerProps) {
  const { t } = useTranslation();
  const small = buttonClass({ variant: "secondary", size: "sm" });
  return (
    <div className="flex flex-wrap gap-2 border-b border-border px-4 py-3">
      <TemplatePreferenceButtons
        isDefault={isDefault}
        isStarred={isStarred}
        onSetDefault={onSetDefault}
        onToggleStar={onToggleStar}
      />
      {isOwn && (
        <>
          <button type="button" className={small} onClick={onEdit}>
            <Pencil size={16} aria-hidden="true" />
            {t("Edit")}
          </button>
          <button type="button" className={small} onClick={onDelete}>
            <Trash2 size={16} aria-hidden="true" />
            {t("Delete")}
          </button>
        </>
      )}
    </div>
  );
}

/** A template to read: the page's badges, the content every drawer shows, who made it and when. */
function TemplateView({ template }: { template: SummaryTemplate }) {
  const { t } = useTranslation();
  const own = Boolean(template.user_id);
  const created = createdDate(template);
  return (
    <div className="flex flex-col gap-4 text-sm">
      <div className="flex flex-wrap gap-2">
        <span className="velka-badge">{t(categoryLabel(template.category))}</span>
        <span className="velka-badge">{own ? t("My Templates") : t("Recommended")}</span>
      </div>
      <TemplateContent
        template={template}
        adaptiveText="Adaptive template — Velka will choose the best structure based on the recording content."
      />
      {created && (
        <footer className="flex items-center gap-2 border-t border-border pt-3 text-xs text-foreground-secondary">
          {own ? <User size={14} aria-hidden="true" /> : <Sparkles size={14} aria-hidden="true" />}
          <span>{own ? t("My template") : t("Recommended template")}</span>
          <span className="ml-auto">{t("Created {{date}}", { date: created })}</span>
        </footer>
      )}
    </div>
  );
}
