import { render, screen } from '@testing-library/react';
import { Empty, Pagination } from 'antd';
import { AppProviders } from './AppProviders';

describe('AppProviders', () => {
  it("gives the kit's own texts in simplified Chinese", () => {
    render(
      <AppProviders>
        <Empty />
        <Pagination total={20} />
      </AppProviders>,
    );
    expect(screen.getByText('暂无数据', { selector: '.ant-empty-description' })).toBeInTheDocument();
    expect(screen.getByTitle('上一页')).toBeInTheDocument();
  });

  it('wraps the content in the kit app wrapper', () => {
    const { container } = render(
      <AppProviders>
        <p>content</p>
      </AppProviders>,
    );
    expect(container.firstElementChild).toHaveClass('ant-app');
    expect(container.querySelector('.ant-app > p')).toHaveTextContent('content');
  });
});
