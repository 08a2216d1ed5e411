// Widgets that several pages show alike: the title row with its add button,
// and the dialog holding a vertical form.
import type { ReactNode } from 'react';
import { Button, Form, Modal, Space, Typography } from 'antd';
import type { FormInstance, FormProps } from 'antd';
import { PlusOutlined } from '@ant-design/icons';

/** The page title, with the page's one primary "add" action on its right. */
export function PageHeader({ title, action, onAction }: { title: string; action: string; onAction: () => void }) {
  return (
    <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 16 }}>
      <Typography.Title level={3}>{title}</Typography.Title>
      <Button type="primary" icon={<PlusOutlined />} onClick={onAction}>
        {action}
      </Button>
    </div>
  );
}

interface FormDialogProps<T> {
  title: string;
  /** The text of the submit button; a cancel button follows it. */
  submitText: string;
  open: boolean;
  /** Made by the page, so that what was typed outlives the dialog. */
  form: FormInstance<T>;
  initialValues: FormProps<T>['initialValues'];
  onFinish: (values: T) => void;
  onClose: () => void;
  /** The form's items, shown above the buttons. */
  children: ReactNode;
}

/** A dialog holding a vertical form, with its own submit and cancel buttons instead of a footer. */
export function FormDialog<T>({
  title,
  submitText,
  open,
  form,
  initialValues,
  onFinish,
  onClose,
  children,
}: FormDialogProps<T>) {
  return (
    <Modal title={title} open={open} onCancel={onClose} footer={null}>
      <Form<T> form={form} layout="vertical" onFinish={onFinish} initialValues={initialValues}>
        {children}
        <Form.Item>
          <Space>
            <Button type="primary" htmlType="submit">
              {submitText}
            </Button>
            {/* Closes without resetting: the next opening shows what was typed. */}
            <Button onClick={onClose}>取消</Button>
          </Space>
        </Form.Item>
      </Form>
    </Modal>
  );
}
